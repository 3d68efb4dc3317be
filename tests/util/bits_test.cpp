#include "util/bits.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace util {
namespace util_bits_test {

// The positions of the set bits, lowest first, the slow way.
std::vector<std::size_t> positions(std::uint64_t bits) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < 64; ++i) {
    if ((bits >> i & 1U) != 0) out.push_back(i);
  }
  return out;
}

TEST(Bits, CountAndPickEverySetBit) {
  // Empty and full words, single bits at both ends, full bytes beside empty ones (where a
  // byte's count meets the next byte's), and words from a simple generator.
  std::vector<std::uint64_t> words = {0,
                                      ~std::uint64_t{0},
                                      1,
                                      std::uint64_t{1} << 63,
                                      0xFF00FF00FF00FF00ULL,
                                      0x00000000000000FFULL,
                                      0xFF00000000000000ULL,
                                      0x8000000000000001ULL,
                                      0x0101010101010101ULL};
  std::uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 200; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    words.push_back(x & (i % 3 == 0 ? x >> 5 : ~std::uint64_t{0}));  // some sparse words too
  }
  for (const std::uint64_t word : words) {
    const std::vector<std::size_t> want = positions(word);
    EXPECT_EQ(count_bits(word), want.size()) << std::hex << word;
    for (std::size_t n = 0; n < want.size(); ++n)
      EXPECT_EQ(nth_bit(word, n), want[n]) << std::hex << word << " n " << n;
  }
  static_assert(count_bits(0xF0F0) == 8 && nth_bit(0xF0F0, 4) == 12);
}

}  // namespace util_bits_test
}  // namespace util
