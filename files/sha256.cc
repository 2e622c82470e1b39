/*
 * Computes SHA-256 over data that arrives in pieces. Add completes a partly filled block first,
 * compresses the whole blocks straight from the caller's memory and keeps the remainder for the
 * next call; HexDigest sends the padding through the same path and prints the state. The
 * compression goes through a function pointer, either the portable loop or the x86-64 SHA
 * instructions, and both must leave the same state for the same blocks.
 */
#include "files/sha256.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace files {
namespace {

constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `n` must lie between 1 and 31: at 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
std::uint32_t Rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Declared ahead because PortableBlocks calls it before its definition further down.
void Block(std::array<std::uint32_t, 8>& state, const std::uint8_t* block);

void PortableBlocks(std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks,
                    std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) Block(state, blocks + 64 * i);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// CPUID leaf 1 reports SSSE3 and SSE4.1 in ECX, leaf 7 the SHA extensions in EBX. The first two
// are needed as well, for the byte shuffle, the alignment and the blend around the SHA
// instructions. A leaf the processor lacks means the portable code.
bool HasShaInstructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return ssse3 && sse41 && (b & (1u << 29));
}

// Four rounds at a time, the state kept as the instructions want it: A, B,
// E, F in one register and C, D, G, H in the other.
__attribute__((target("sha,sse4.1,ssse3"))) void ShaInstructionBlocks(
    std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks, std::size_t count) {
  // Reverses the bytes within each 32-bit lane, since the message words are big-endian and the
  // processor is little-endian.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  dcba = _mm_shuffle_epi32(dcba, 0xB1);  // C D A B -> as dwords: b a d c
  hgfe = _mm_shuffle_epi32(hgfe, 0x1B);  // h g f e
  // From the lowest lane up, the inputs are now b a d c and h g f e. Joining the upper half of the
  // second to the lower half of the first gives f e b a; the blend below gives h g d c.
  __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);
  __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);
  for (std::size_t block = 0; block < count; ++block) {
    const std::uint8_t* data = blocks + 64 * block;
    // The state before the block is added back after its 64 rounds, so it has to be kept.
    const __m128i abef_before = abef, cdgh_before = cdgh;
    __m128i w[4];  // the message words of the last four groups of four rounds
    for (int group = 0; group < 16; ++group) {
      // The four registers form a ring: from group 4 on, this slot holds the oldest words, those
      // 16 back, and is overwritten with the new ones.
      __m128i& words = w[group % 4];
      if (group < 4) {
        words = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)), byte_swap);
      } else {
        const __m128i& last = w[(group + 3) % 4];
        const __m128i& second_last = w[(group + 2) % 4];
        __m128i next = _mm_sha256msg1_epu32(words, w[(group + 1) % 4]);
        // The alignment picks the words seven back. For group 4, which makes words 16 to 19, it
        // takes words 9 to 12 out of the registers holding 8 to 11 and 12 to 15.
        next = _mm_add_epi32(next, _mm_alignr_epi8(last, second_last, 4));
        words = _mm_sha256msg2_epu32(next, last);
      }
      __m128i message = _mm_add_epi32(
          words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * group])));
      // Each instruction does two rounds with the two low lanes of `message`, so the shuffle
      // brings the upper two down for the second. After two rounds the old A, B, E, F are the new
      // C, D, G, H, which is why the registers swap roles.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      message = _mm_shuffle_epi32(message, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  // Undoes the arrangement made on entry, so that the state is stored as a to h again and either
  // compression can carry on from it.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}
#endif

}  // namespace

Sha256Blocks PortableSha256Blocks() { return PortableBlocks; }

Sha256Blocks FastestSha256Blocks() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // A function-local static is initialized once, even with several threads, so the processor is
  // asked only on the first call.
  static const Sha256Blocks fastest = HasShaInstructions() ? ShaInstructionBlocks : PortableBlocks;
  return fastest;
#else
  return PortableBlocks;
#endif
}

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

namespace {

// Compresses one 64-byte block: 16 big-endian words are stretched to 64, then 64 rounds mix them
// into the state.
void Block(std::array<std::uint32_t, 8>& state_, const std::uint8_t* block) {
  std::array<std::uint32_t, 64> w;
  for (int t = 0; t < 16; ++t) {
    w[t] = std::uint32_t{block[4 * t]} << 24 | std::uint32_t{block[4 * t + 1]} << 16 |
           std::uint32_t{block[4 * t + 2]} << 8 | block[4 * t + 3];
  }
  for (int t = 16; t < 64; ++t) {
    const std::uint32_t s0 = Rotate(w[t - 15], 7) ^ Rotate(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const std::uint32_t s1 = Rotate(w[t - 2], 17) ^ Rotate(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  // The binding is to a copy, so `state_` keeps its old values until the final addition.
  auto [a, b, c, d, e, f, g, h] = state_;
  for (int t = 0; t < 64; ++t) {
    const std::uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) +
                             ((e & f) ^ (~e & g)) + kRoundConstants[t] + w[t];
    const std::uint32_t t2 =
        (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const std::array<std::uint32_t, 8> add = {a, b, c, d, e, f, g, h};
  for (int i = 0; i < 8; ++i) state_[i] += add[i];
}

}  // namespace

// Between calls `pending_size_` stays below 64. With 37 bytes pending, a piece of 37 gives 27 to
// fill the block, which is compressed, and the last 10 become the new pending bytes.
void Sha256::Add(std::span<const std::uint8_t> bytes) {
  total_ += bytes.size();
  std::size_t at = 0;
  if (pending_size_ > 0) {
    const std::size_t take = std::min(bytes.size(), 64 - pending_size_);
    std::memcpy(pending_.data() + pending_size_, bytes.data(), take);
    pending_size_ += take;
    at = take;
    if (pending_size_ < 64) return;
    FastestSha256Blocks()(state_, pending_.data(), 1);
    pending_size_ = 0;
  }
  const std::size_t whole = (bytes.size() - at) / 64;
  if (whole > 0) FastestSha256Blocks()(state_, bytes.data() + at, whole);
  at += 64 * whole;
  if (at < bytes.size()) {
    pending_size_ = bytes.size() - at;
    std::memcpy(pending_.data(), bytes.data() + at, pending_size_);
  }
}

std::string Sha256::HexDigest() {
  // Taken before the padding is added, because Add counts those bytes into `total_` too.
  const std::uint64_t bits = total_ * 8;
  std::array<std::uint8_t, 72> tail{};
  tail[0] = 0x80;
  // The padding must end on a block border with 8 bytes left for the length. With 55 bytes
  // pending, `pad` is 1 and the tail 9 bytes, filling one block; with 56 the length no longer
  // fits, so `pad` is 64 and the tail takes all 72 bytes, ending a second block.
  const std::size_t pad = (pending_size_ < 56 ? 56 : 120) - pending_size_;
  for (int i = 0; i < 8; ++i) tail[pad + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  const std::uint64_t total = total_;
  Add({tail.data(), pad + 8});
  total_ = total;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint32_t word : state_) {
    // The highest four bits come first, which prints each word in big-endian order.
    for (int shift = 28; shift >= 0; shift -= 4) hex += kDigits[(word >> shift) & 0xF];
  }
  return hex;
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  Sha256 sha;
  sha.Add(bytes);
  return sha.HexDigest();
}

}  // namespace files
