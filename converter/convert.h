#pragma once
#include <cstdint>
#include <string_view>

#include "converter/run.h"
#include "images/image_format.h"

// The two conversions between a raw image (the 1474560 disk bytes) and a
// container (Header, the disk bytes, Tail: 1475200 bytes), both framings
// as common/image_format.h describes them. The source is recognised by its
// size alone; no template field is ever examined.
namespace converter {

// The refusal of a source of `filesize` bytes for `mode` (see mode.h), or
// none when the size is the one the mode needs. Checked before the
// destination is touched, and again by DoRaw and DoBin.
Outcome SizeRefusal(std::int16_t mode, std::int64_t filesize);

// Copies the 1474560 disk bytes from run.in to run.out in 45 blocks of
// run.buffer, strictly in sequence from both files' current positions.
// A read or write that fails or falls short is reported with the file's name.
Outcome SuperRW(Run& run);

// The image in run.in, of the form `from`, as an image of the form `to` in
// run.out: a source that is not exactly from.FileSize() bytes is refused
// with `not_that_form` before anything is written; otherwise from's header
// is read and dropped unexamined, to's header written, the disk copied and
// to's tail written. from's tail is never read.
Outcome Reframe(Run& run, const images::ImageFormat& from, const images::ImageFormat& to,
                std::string_view not_that_form);

// Container to raw image: refuses a source that is not exactly 1475200
// bytes without writing anything, drops the 212 header bytes unexamined and
// copies the disk; the 428 bytes behind it are never read.
Outcome DoRaw(Run& run);

// Raw image to container: refuses a source that is not exactly 1474560
// bytes without writing anything, then writes Header, the disk and Tail.
Outcome DoBin(Run& run);

}  // namespace converter
