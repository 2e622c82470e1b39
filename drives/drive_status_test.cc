#include "drives/drive_status.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace drives {
namespace {

TEST(StatusOf, OneTableForEveryBackEnd) {
  const Step kOpenR = Step::kOpenForReading, kOpenW = Step::kOpenForWriting, kR = Step::kRead,
             kW = Step::kWrite, kV = Step::kVerify;
  struct Case {
    int error;
    Step step;
    std::uint8_t status;
  } cases[] = {
      {0, kR, kStatusOk},
      {0, kW, kStatusOk},
      // No medium, no drive: not ready, whatever was being done.
      {ENOENT, kOpenR, kStatusNotReady},   // nothing at the path
      {ENOTDIR, kOpenW, kStatusNotReady},  // a path through a file
      {ENXIO, kOpenR, kStatusNotReady},    // no disk (floppy driver)
      {ENODEV, kR, kStatusNotReady},       // no such drive
      {ENOMEDIUM, kW, kStatusNotReady},    // no disk (USB drive)
      {ENOMEDIUM, kV, kStatusNotReady},
      // A medium that can't be written, on opening for writing or writing.
      {EROFS, kOpenW, kStatusWriteProtected},
      {EACCES, kOpenW, kStatusWriteProtected},
      {EPERM, kOpenW, kStatusWriteProtected},
      {EROFS, kW, kStatusWriteProtected},
      {EACCES, kW, kStatusWriteProtected},
      {EPERM, kW, kStatusWriteProtected},  // a read-only loop device
      // ... but a medium the user may not even read is no write protection.
      {EACCES, kOpenR, kStatusControllerFailure},
      {EPERM, kR, kStatusControllerFailure},
      // A sector that can't be read: bad CRC, on a read or a verify.
      {EIO, kR, kStatusBadCrc},
      {EIO, kV, kStatusBadCrc},
      {ENODATA, kR, kStatusBadCrc},  // a USB drive's medium error
      {ENODATA, kV, kStatusBadCrc},
      {EILSEQ, kR, kStatusBadCrc},
      {EIO, kW, kStatusControllerFailure},  // a write that failed
      {ENODATA, kW, kStatusControllerFailure},
      {EIO, kOpenR, kStatusControllerFailure},
      // The end of the medium.
      {kEndOfMedium, kR, kStatusSectorNotFound},
      {kEndOfMedium, kW, kStatusSectorNotFound},
      {kEndOfMedium, kV, kStatusSectorNotFound},
      // Anything else.
      {EINVAL, kR, kStatusControllerFailure},
      {EBUSY, kOpenW, kStatusControllerFailure},
      {ENOSPC, kW, kStatusControllerFailure},
      {EFBIG, kW, kStatusControllerFailure},
      {EISDIR, kOpenR, kStatusControllerFailure},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusOf(c.error, c.step), c.status)
        << "errno " << c.error << " step " << static_cast<int>(c.step);
  }
}

TEST(WriteExtentStatus, OnlyAMediumOfExactlyOneDisketteIsWritten) {
  EXPECT_EQ(WriteExtentStatus(1474560), kStatusOk);
  EXPECT_EQ(WriteExtentStatus(1474559), kStatusSectorNotFound);
  EXPECT_EQ(WriteExtentStatus(737280), kStatusSectorNotFound) << "a 720 KB disk";
  EXPECT_EQ(WriteExtentStatus(0), kStatusSectorNotFound);
  EXPECT_EQ(WriteExtentStatus(1474561), kStatusMediumTooLarge);
  EXPECT_EQ(WriteExtentStatus(10u << 20), kStatusMediumTooLarge) << "a 10 MB disk";
}

TEST(ReadExtentStatus, WhatLiesOnTheMedium) {
  EXPECT_EQ(ReadExtentStatus(1474560, 1474560 - 9216, 9216), kStatusOk);
  EXPECT_EQ(ReadExtentStatus(1474560, 1474560 - 9216 + 1, 9216), kStatusSectorNotFound);
  EXPECT_EQ(ReadExtentStatus(1474560, 1474560 - 512, 512), kStatusOk);
  EXPECT_EQ(ReadExtentStatus(3000000, 0, 9216), kStatusOk) << "a larger medium reads";
  EXPECT_EQ(ReadExtentStatus(10000, 9216, 9216), kStatusSectorNotFound);
  EXPECT_EQ(ReadExtentStatus(10000, 9216, 512), kStatusOk);
  EXPECT_EQ(ReadExtentStatus(0, 0, 512), kStatusSectorNotFound);
}

}  // namespace
}  // namespace drives
