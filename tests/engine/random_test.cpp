#include "engine/random.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace engine_random_test {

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

  // The state after a step from state 1, worked out by hand: 1 → 1 ^ (1 << 25) = 33554433 →
  // ^ (33554433 >> 27 = 0); the output is the same as seed 0's first.
  Random one(1);
  EXPECT_EQ(one.next(), 5180492295206395165ULL);
  EXPECT_EQ(one.state(), 33554433U);
}

TEST(Random, DrawsBelowAreKnownNumbers) {
  // One step per draw, its output mod n: seed 20260901's draws and the states they leave.
  struct Case {
    std::uint64_t n;
    std::uint64_t draw;
    std::uint64_t state;
  };
  const Case cases[] = {
      {1ULL, 0ULL, 680009009755562ULL},
      {2ULL, 1ULL, 11570388732877891759ULL},
      {5ULL, 4ULL, 7525781831845690005ULL},
      {90ULL, 35ULL, 1292683467669087915ULL},
      {7ULL, 2ULL, 9748941597486409006ULL},
      {1ULL << 40, 17785851363ULL, 10896544055752926975ULL},
      {~0ULL, 5728600479871933599ULL, 12873229029728141291ULL},
      // Nothing to choose from still consumes a step instead of dividing by zero.
      {0ULL, 0ULL, 6905338899898910993ULL},
  };
  Random draws(20260901);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(draws.below(c.n), c.draw);
    EXPECT_EQ(draws.state(), c.state);
  }
}

}  // namespace engine_random_test
