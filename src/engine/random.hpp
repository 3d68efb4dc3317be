#pragma once

// The one source of chance in the roster searches. Rosters must come out the same for the
// same seed on every machine and with every standard library, so this is a fixed xorshift64*
// written out here rather than anything from <random>, whose distributions differ between
// implementations.

#include <cstdint>

namespace engine {

class Random {
 public:
  // Seed 0 would leave xorshift stuck at zero forever; setting the lowest bit keeps every seed
  // usable (0 and 1 start alike).
  constexpr explicit Random(std::uint64_t seed) : state_(seed | 1U) {}

  // One step; returns the step's output.
  constexpr std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * kMultiplier;  // unsigned, so it wraps as intended
  }

  // One step, then its output mod n. A zero n still takes the step and answers 0, so that a
  // caller's empty choice can never divide by zero; the searches never ask for it.
  constexpr std::uint64_t below(std::uint64_t n) {
    const std::uint64_t out = next();
    return n == 0 ? 0 : out % n;
  }

  // The raw state after the last step (the seed with its low bit set before any). The slot
  // search picks its move from the state's low bits rather than from an output, and its
  // results depend on that choice, so the state is part of the contract.
  [[nodiscard]] constexpr std::uint64_t state() const { return state_; }

 private:
  static constexpr std::uint64_t kMultiplier = 0x2545F4914F6CDD1DULL;

  std::uint64_t state_;
};

}  // namespace engine
