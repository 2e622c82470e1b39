/*
 * Checks the SHA-256 code from three sides: known digests at lengths where the padding changes
 * shape, input fed in pieces against the same input fed whole, and the fastest compression against
 * the portable one on equal blocks and states.
 */
#include "files/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace files {
namespace {

// The span only points into `text`, so the string must outlive its use; a temporary lasts until
// the end of the full expression.
std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Digests from sha256sum, across the padding's edges (55, 56, 64 bytes).
TEST(Sha256, MatchesSha256sum) {
  const struct {
    std::string input;
    std::string digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(BytesOf(c.input)), c.digest) << c.input.size();
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>(i * 7);
  Sha256 sha;
  // 37 does not divide 64, so blocks get completed in the middle of a piece; the last piece is the
  // single byte left after 999.
  for (std::size_t at = 0; at < text.size(); at += 37) {
    sha.Add(BytesOf(text.substr(at, 37)));
  }
  EXPECT_EQ(sha.HexDigest(), Sha256Hex(BytesOf(text)));
}

// The processor's SHA instructions, where it has them, compress as the
// portable code does, block counts of one and many alike.
TEST(Sha256, TheFastestBlocksAreThePortableOnes) {
  std::vector<std::uint8_t> blocks(64 * 300);
  // Without the `i / 64` term the bytes would repeat every four blocks, and a mix-up between such
  // blocks could go unnoticed.
  for (std::size_t i = 0; i < blocks.size(); ++i)
    blocks[i] = static_cast<std::uint8_t>(i * 131 + i / 64);
  std::array<std::uint32_t, 8> portable = {1, 2, 3, 4, 5, 6, 7, 8}, fastest = portable;
  PortableSha256Blocks()(portable, blocks.data(), 1);
  FastestSha256Blocks()(fastest, blocks.data(), 1);
  EXPECT_EQ(fastest, portable);
  // Goes on from the state the first call left, so that a wrongly stored state would show here
  // too.
  PortableSha256Blocks()(portable, blocks.data() + 64, 299);
  FastestSha256Blocks()(fastest, blocks.data() + 64, 299);
  EXPECT_EQ(fastest, portable);
}

}  // namespace
}  // namespace files
