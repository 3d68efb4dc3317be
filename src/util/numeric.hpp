#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Integer arithmetic that cannot overflow into undefined behaviour. Sums of wages, minutes
// and penalties come from user data of any size; a clamped total is a wrong number the
// checks can still report, an overflow is not.
namespace util {

// a + b, clamped to the int64 range.
constexpr std::int64_t sat_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    // Only two operands of the same sign overflow; their sign says which way.
    return a < 0 ? std::numeric_limits<std::int64_t>::min()
                 : std::numeric_limits<std::int64_t>::max();
  }
  return sum;
}

// a - b, clamped to the int64 range.
constexpr std::int64_t sat_sub(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) {
    // Subtracting a negative number can only overshoot upwards, a positive one downwards.
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return difference;
}

// a + b <= limit, decided exactly for every pair of int64 values: times and lengths read
// from outside may be absurd, and a sum that wrapped round would let them through a check.
constexpr bool sum_at_most(std::int64_t a, std::int64_t b, std::int64_t limit) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    // Only operands of one sign overflow: upwards the true sum exceeds every limit,
    // downwards it lies below every limit.
    return b < 0;
  }
  return sum <= limit;
}

// a * b, clamped to the int64 range.
constexpr std::int64_t sat_mul(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) {
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
  }
  return product;
}

// a / b rounded towards minus infinity, and the remainder that goes with it (0 ≤ r < b). C++'s
// own division truncates towards zero, which would put day −1 in the same week or era as
// day 0. b must be positive.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
  const std::int64_t r = a % b;
  return r < 0 ? r + b : r;
}

// x rounded to the nearest integer, halves away from zero (2.5 → 3, -2.5 → -3). NaN gives 0;
// values at or beyond the int64 range, infinities included, give INT64_MIN or INT64_MAX.
inline std::int64_t round_half_away(double x) {
  if (std::isnan(x)) return 0;
  // Converting an out-of-range double is undefined, so compare first. 2^63 is exact as a
  // double; INT64_MAX is not (it rounds up to 2^63), hence the bounds are written as powers.
  constexpr double kTwoPow63 = 9223372036854775808.0;
  const double r = std::round(x);
  if (r >= kTwoPow63) return std::numeric_limits<std::int64_t>::max();
  if (r < -kTwoPow63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

}  // namespace util
