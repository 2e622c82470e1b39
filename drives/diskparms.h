#pragma once
#include <cstdint>

namespace drives {

// The diskette parameter table in the layout the PC BIOS reads through
// interrupt vector 1Eh: eleven bytes, no other content.
struct diskparmtableStruc {
  std::uint8_t firstSpecify;     // SPECIFY byte 1: step rate (high nibble), head unload (low)
  std::uint8_t secondSpecify;    // SPECIFY byte 2: head load (high 7 bits), bit 0 clear = DMA
  std::uint8_t motorOffDelay;    // ticks (18.2 a second) the motor runs on after a request
  std::uint8_t bytespersec;      // sector size code: 128 << code
  std::uint8_t sectorsPerTrack;  // number of the last sector of a track side
  std::uint8_t gapLength;        // gap between sectors when reading and writing
  std::uint8_t dataLength;       // used only when the size code is 0
  std::uint8_t gapLengthFormat;  // gap when formatting
  std::uint8_t fillByteFormat;   // byte formatting writes into new sectors
  std::uint8_t headSettleTime;   // milliseconds after a seek
  std::uint8_t motorStartTime;   // eighths of a second
};
using dparms = diskparmtableStruc;
static_assert(sizeof(dparms) == 11);

// The imager's own table for a 1.44 MB 3.5" diskette, which /f installs
// around every request.
extern const dparms _diskparms;

}  // namespace drives
