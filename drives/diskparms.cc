#include "drives/diskparms.h"

namespace drives {

const dparms _diskparms = {
    .firstSpecify = 0xAF,     // 6 ms step, 240 ms head unload at 500 kbit/s
    .secondSpecify = 0x02,    // 2 ms head load, DMA
    .motorOffDelay = 0x25,    // about 2 seconds
    .bytespersec = 0x02,      // 512-byte sectors
    .sectorsPerTrack = 0x12,  // 18
    .gapLength = 0x1B,
    .dataLength = 0xFF,
    .gapLengthFormat = 0x65,
    .fillByteFormat = 0xF6,
    .headSettleTime = 0x0F,
    .motorStartTime = 0x08,  // 1 second
};

}  // namespace drives
