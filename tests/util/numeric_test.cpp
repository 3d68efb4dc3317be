/*
 * Tests the saturating integer arithmetic, the floor division with its modulo, and the rounding of
 * a double to a 64-bit integer, mostly where a result meets the edge of the range. Nearly every
 * test is a table of operands and expected results walked by one loop, which prints the operands
 * on a failure so that the row can be found. The expected values are built from the two limits of
 * the type, and must not overflow while being built.
 */
#include "util/numeric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace util {
namespace util_numeric_test {

// The range is lopsided: kMax is 2^63 - 1 and kMin is -2^63, so -kMax is kMin + 1 while -kMin has
// no representation.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct BinaryCase {
  std::int64_t a;
  std::int64_t b;
  std::int64_t want;
};

// A sum that lands exactly on a limit and one that is clamped there look alike: kMax - 1 + 1 is
// exact, kMax + 1 is clamped, and both give kMax.
TEST(SatAdd, ClampsOnlyOnOverflow) {
  const std::vector<BinaryCase> cases = {
      {.a = 2, .b = 3, .want = 5},
      {.a = -2, .b = 3, .want = 1},
      {.a = kMax, .b = 0, .want = kMax},
      {.a = kMax - 1, .b = 1, .want = kMax},
      {.a = kMax, .b = 1, .want = kMax},
      {.a = kMax, .b = kMax, .want = kMax},
      {.a = kMin + 1, .b = -1, .want = kMin},
      {.a = kMin, .b = -1, .want = kMin},
      {.a = kMin, .b = kMin, .want = kMin},
      // Opposite signs never overflow, however large.
      {.a = kMax, .b = kMin, .want = -1},
  };
  for (const auto& c : cases) {
    // Each pair is listed once and tried in both orders, since a sum does not depend on the order.
    EXPECT_EQ(sat_add(c.a, c.b), c.want) << c.a << " + " << c.b;
    EXPECT_EQ(sat_add(c.b, c.a), c.want) << c.b << " + " << c.a;
  }
}

TEST(SatMul, ClampsTowardsTheSignOfTheTrueProduct) {
  // The last two rows differ only in sign: 2^32 * 2^31 is 2^63, one past kMax, so it clamps, while
  // the negative product is -2^63, which is kMin exactly.
  const std::vector<BinaryCase> cases = {
      {.a = 6, .b = 7, .want = 42},
      {.a = -6, .b = 7, .want = -42},
      {.a = 0, .b = kMin, .want = 0},
      {.a = kMax, .b = 1, .want = kMax},
      {.a = kMin, .b = 1, .want = kMin},
      {.a = kMax, .b = -1, .want = kMin + 1},
      // -INT64_MIN does not fit: the one product of two small-looking factors that overflows.
      {.a = kMin, .b = -1, .want = kMax},
      {.a = kMax, .b = 2, .want = kMax},
      {.a = kMax, .b = -2, .want = kMin},
      {.a = kMin, .b = 2, .want = kMin},
      {.a = kMin, .b = kMin, .want = kMax},
      {.a = std::int64_t{1} << 32, .b = std::int64_t{1} << 31, .want = kMax},
      {.a = -(std::int64_t{1} << 32), .b = std::int64_t{1} << 31, .want = kMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sat_mul(c.a, c.b), c.want) << c.a << " * " << c.b;
    EXPECT_EQ(sat_mul(c.b, c.a), c.want) << c.b << " * " << c.a;
  }
}

TEST(SatSub, ClampsOnlyOnOverflow) {
  const std::vector<BinaryCase> cases = {
      {.a = 5, .b = 3, .want = 2},
      {.a = 3, .b = 5, .want = -2},
      {.a = kMin, .b = 0, .want = kMin},
      // 0 - INT64_MIN is one past INT64_MAX.
      {.a = 0, .b = kMin, .want = kMax},
      {.a = -1, .b = kMin, .want = kMax},
      {.a = kMax, .b = -1, .want = kMax},
      {.a = kMin, .b = 1, .want = kMin},
      {.a = kMin, .b = kMax, .want = kMin},
      {.a = kMax, .b = kMin, .want = kMax},
      // Equal signs never overflow.
      {.a = kMin, .b = kMin, .want = 0},
      {.a = kMax, .b = kMax, .want = 0},
  };
  for (const auto& c : cases) {
    // Order matters in a difference, so only the listed order is tried.
    EXPECT_EQ(sat_sub(c.a, c.b), c.want) << c.a << " - " << c.b;
  }
}

TEST(FloorDiv, RoundsTowardsMinusInfinityWithANonNegativeRemainder) {
  struct Case {
    std::int64_t a;
    std::int64_t b;
    std::int64_t quotient;
    std::int64_t remainder;
  };
  // Every row keeps a = quotient * b + remainder with 0 <= remainder < b, as in -8 = -2 * 7 + 6.
  // For kMin / 7, C++ truncates and leaves -1, so the floor is one lower and the remainder becomes
  // 6.
  const std::vector<Case> cases = {
      {.a = 0, .b = 7, .quotient = 0, .remainder = 0},
      {.a = 6, .b = 7, .quotient = 0, .remainder = 6},
      {.a = 7, .b = 7, .quotient = 1, .remainder = 0},
      // Truncation would give quotient 0 and a negative remainder for these.
      {.a = -1, .b = 7, .quotient = -1, .remainder = 6},
      {.a = -6, .b = 7, .quotient = -1, .remainder = 1},
      {.a = -7, .b = 7, .quotient = -1, .remainder = 0},
      {.a = -8, .b = 7, .quotient = -2, .remainder = 6},
      {.a = kMin, .b = 1, .quotient = kMin, .remainder = 0},
      {.a = kMax, .b = 7, .quotient = kMax / 7, .remainder = 0},  // 2^63 − 1 is a multiple of 7
      {.a = kMin, .b = 7, .quotient = kMin / 7 - 1, .remainder = 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(floor_div(c.a, c.b), c.quotient) << c.a << " / " << c.b;
    EXPECT_EQ(floor_mod(c.a, c.b), c.remainder) << c.a << " mod " << c.b;
  }
}

TEST(RoundHalfAway, HalvesAndOrdinaryValues) {
  struct Case {
    double x;
    std::int64_t want;
  };
  // The literal 9007199254740993.0 is 2^53 + 1, which no double holds; it becomes 2^53 before the
  // call, hence the even result.
  const std::vector<Case> cases = {
      {2.5, 3},
      {-2.5, -3},
      {0.5, 1},
      {-0.5, -1},
      {1.5, 2},  // not banker's rounding
      {0.49, 0},
      {-0.49, 0},
      // The largest double below one half: adding 0.5 and flooring would give 1.
      {0.49999999999999994, 0},
      {2.4999999999999996, 2},
      {-0.0, 0},
      {1234567.5, 1234568},
      // Above 2^53 every double is an integer already.
      {9007199254740993.0, 9007199254740992},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(round_half_away(c.x), c.want) << c.x;
  }
}

TEST(RoundHalfAway, NaNInfinitiesAndTheInt64Edges) {
  // NaN has no nearest integer and gives 0 whatever its sign bit. Casting NaN or an out-of-range
  // double to an integer is undefined, so these inputs must be decided before any cast.
  EXPECT_EQ(round_half_away(std::nan("")), 0);
  EXPECT_EQ(round_half_away(-std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(round_half_away(std::numeric_limits<double>::infinity()), kMax);
  EXPECT_EQ(round_half_away(-std::numeric_limits<double>::infinity()), kMin);
  EXPECT_EQ(round_half_away(1e300), kMax);
  EXPECT_EQ(round_half_away(-1e300), kMin);

  // 2^63 is the first double past INT64_MAX (which itself is not representable).
  EXPECT_EQ(round_half_away(9.2233720368547758e18), kMax);
  // The cast rounds kMax up to 2^63, so a range check written as x > double(kMax) would let 2^63
  // through.
  EXPECT_EQ(round_half_away(static_cast<double>(kMax)), kMax);
  // -2^63 is INT64_MIN exactly, and converts rather than clamps.
  EXPECT_EQ(round_half_away(-9.2233720368547758e18), kMin);
  // The doubles just inside the range convert exactly.
  const double below = std::nextafter(9.2233720368547758e18, 0.0);
  // Doubles from 2^62 up to 2^63 are 1024 apart, so the neighbour is 2^63 - 1024, which is kMax -
  // 1023.
  EXPECT_EQ(round_half_away(below), kMax - 1023);
  EXPECT_EQ(round_half_away(-below), kMin + 1024);
  // And the one just beyond -2^63 clamps.
  EXPECT_EQ(round_half_away(std::nextafter(-9.2233720368547758e18, -1e300)), kMin);
}

}  // namespace util_numeric_test
}  // namespace util
