#include "engine/random.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using engine::Random;

// Rosters already made and stored depend on these numbers: any change to the generator
// changes every roster made from the same seed.
TEST(Random, FirstOutputsMatchTheFixedGenerator) {
  Random a(20260901);
  EXPECT_EQ(a.next(), 8103273837198644802ULL);
  Random zero(0);
  EXPECT_EQ(zero.next(), 5180492295206395165ULL);
}

TEST(Random, SeedSetsTheLowBitAndTheStateIsExposed) {
  EXPECT_EQ(Random(0).state(), 1U);
  EXPECT_EQ(Random(20260900).state(), 20260901U);

  // Seeds differing only in the low bit are the same generator.
  Random even(0);
  Random odd(1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(even.next(), odd.next());

  // The state after a step is the xorshift of the one before (worked out by hand for state 1:
  // 1 → 1 ^ (1 << 25) = 33554433 → ^ (33554433 >> 27 = 0)), and the output is that state
  // times the multiplier.
  Random one(1);
  const std::uint64_t out = one.next();
  EXPECT_EQ(one.state(), 33554433U);
  EXPECT_EQ(out, 33554433ULL * 0x2545F4914F6CDD1DULL);
}

TEST(Random, DrawBelowIsOneStepModN) {
  Random draws(20260901);
  Random steps(20260901);
  for (const std::uint64_t n : {1ULL, 2ULL, 5ULL, 90ULL, 7ULL, 1ULL << 40, ~0ULL}) {
    const std::uint64_t got = draws.below(n);
    EXPECT_EQ(got, steps.next() % n) << "n = " << n;
    EXPECT_LT(got, n);
    EXPECT_EQ(draws.state(), steps.state());
  }
  // Nothing to choose from still consumes a step instead of dividing by zero.
  const std::uint64_t before = draws.state();
  EXPECT_EQ(draws.below(0), 0U);
  EXPECT_NE(draws.state(), before);
}

}  // namespace
