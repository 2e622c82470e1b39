// Windows' error codes as the status bytes a DOS program saw, through the
// errno values they become.
#include <windows.h>
//
#include <gtest/gtest.h>

#include "drives/drive_status.h"

namespace drives {
namespace {

// A Win32 code as the system reports it, the step it interrupts and the byte expected.
struct Row {
  DWORD code;
  Step step;
  std::uint8_t status;
};

// The rows run through both conversions, Win32 code to errno and errno to status byte, so a change
// in either one shows up here. A code is listed under two steps where the step may matter:
// ERROR_ACCESS_DENIED is write-protected on a write but controller failure on a read.
TEST(WindowsStatusTest, EachErrorCodeGivesItsStatusByte) {
  const Row rows[] = {
      {ERROR_NOT_READY, Step::kOpenForReading, kStatusNotReady},
      {ERROR_FILE_NOT_FOUND, Step::kOpenForReading, kStatusNotReady},
      {ERROR_FILE_NOT_FOUND, Step::kOpenForWriting, kStatusNotReady},
      {ERROR_WRITE_PROTECT, Step::kWrite, kStatusWriteProtected},
      {ERROR_WRITE_PROTECT, Step::kOpenForWriting, kStatusWriteProtected},
      {ERROR_ACCESS_DENIED, Step::kWrite, kStatusWriteProtected},
      {ERROR_ACCESS_DENIED, Step::kRead, kStatusControllerFailure},
      {ERROR_CRC, Step::kRead, kStatusBadCrc},
      {ERROR_CRC, Step::kVerify, kStatusBadCrc},
      {ERROR_SECTOR_NOT_FOUND, Step::kRead, kStatusSectorNotFound},
      {ERROR_MEDIA_CHANGED, Step::kRead, kStatusDiskChanged},
      {ERROR_MEDIA_CHANGED, Step::kWrite, kStatusDiskChanged},
      {ERROR_GEN_FAILURE, Step::kWrite, kStatusControllerFailure},
      {ERROR_INVALID_HANDLE, Step::kRead, kStatusControllerFailure},
  };
  // EVOLUMEINUSE is already an error value that StatusOf takes, not a Win32 code, so it skips the
  // first conversion and has no row.
  EXPECT_EQ(StatusOf(EVOLUMEINUSE, Step::kOpenForWriting), kStatusInUse)
      << "the volume lock refused";
  for (const Row& row : rows) {
    EXPECT_EQ(StatusOf(trakkel_errno_of_windows_error(row.code), row.step), row.status)
        << "error " << row.code << " at step " << static_cast<int>(row.step);
  }
}

}  // namespace
}  // namespace drives
