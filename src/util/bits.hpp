#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// Counting and picking the set bits of a 64-bit word without the processor's population count:
// the program is built for every x86-64, where `std::popcount` becomes a library call, and the
// roster search asks these questions millions of times a second.
namespace util {

namespace detail {

// Each byte of the result holds the number of set bits of the same byte of `bits`.
constexpr std::uint64_t byte_counts(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  return (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
}

}  // namespace detail

// The number of set bits.
constexpr std::size_t count_bits(std::uint64_t bits) {
  return static_cast<std::size_t>((detail::byte_counts(bits) * 0x0101010101010101ULL) >> 56);
}

// The position of the set bit that has `n` set bits below it; `bits` must have more than `n`.
constexpr std::size_t nth_bit(std::uint64_t bits, std::size_t n) {
  // Byte i of `upto` counts the set bits of bytes 0 to i (at most 64, so no byte carries).
  const std::uint64_t upto = detail::byte_counts(bits) * 0x0101010101010101ULL;
  std::size_t byte = 0;
  while (((upto >> (8 * byte)) & 0xFF) <= n) ++byte;
  if (byte > 0) n -= (upto >> (8 * (byte - 1))) & 0xFF;
  std::uint64_t rest = (bits >> (8 * byte)) & 0xFF;
  for (; n > 0; --n) rest &= rest - 1;
  return 8 * byte + static_cast<std::size_t>(std::countr_zero(rest));
}

}  // namespace util
