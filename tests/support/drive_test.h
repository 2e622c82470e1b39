#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "tests/support/files.h"

namespace testing_support {

// The fixture of the drive back ends' tests: a working directory for the
// media and a buffer of one track side (9,216 bytes).
struct DriveTest : ::testing::Test {
  // The first `size` bytes of the buffer.
  std::string Buffer(std::size_t size = 9216) const {
    return std::string(buffer.begin(), buffer.begin() + static_cast<long>(size));
  }
  // Puts `bytes` at the start of the buffer.
  void Fill(const std::string& bytes) { std::copy(bytes.begin(), bytes.end(), buffer.begin()); }

  TempDir dir;
  std::array<std::uint8_t, 9216> buffer{};
};

}  // namespace testing_support
