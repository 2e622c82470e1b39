#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// SHA-256 (FIPS 180-4), fed in pieces of any size, for the manifest's
// digest of each fork.
namespace files {

// The compression of `count` 64-byte blocks into a state: the portable
// code, and the one the processor runs fastest (with the x86-64 SHA
// instructions where it has them, some ten times faster), chosen once.
using Sha256Blocks = void (*)(std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks,
                              std::size_t count);
Sha256Blocks PortableSha256Blocks();
Sha256Blocks FastestSha256Blocks();

class Sha256 {
 public:
  Sha256();
  void Add(std::span<const std::uint8_t> bytes);
  // The digest as 64 lower-case hex digits; the object is spent after it.
  std::string HexDigest();

 private:
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t total_ = 0;
};

std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace files
