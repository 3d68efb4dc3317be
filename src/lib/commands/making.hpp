#pragma once

// Making the month's roster: by the search from the month's conditions, or from the previous
// month's roster carried over day by day with the search filling the rest. Both replace the
// whole month in one step and keep what they replace as a month backup.

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <vector>

#include "diagnose/finding.hpp"
#include "lib/state.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace lib::commands {

// What a making command did: the month's problems before the search and the roster's after
// it, the duties placed against the month's head count, and the search's own time.
struct MakeShiftResult {
  std::vector<diagnose::Finding> before;
  std::vector<diagnose::Finding> after;
  std::int64_t filled = 0;
  std::int64_t total = 0;
  std::uint64_t elapsed_ms = 0;
};

inline constexpr auto json_fields(std::type_identity<MakeShiftResult>) {
  using util::json::field;
  return std::tuple{field("before", &MakeShiftResult::before), field("after", &MakeShiftResult::after),
                    field("filled", &MakeShiftResult::filled), field("total", &MakeShiftResult::total),
                    field("elapsedMs", &MakeShiftResult::elapsed_ms)};
}

// What a carry-over would start from: the previous month, its duties, and how many of them
// land on a day of the requested month.
struct CarryPreview {
  std::int32_t from_year = 0;
  std::uint32_t from_month = 0;
  std::int64_t last_count = 0;
  std::int64_t draft_count = 0;
};

inline constexpr auto json_fields(std::type_identity<CarryPreview>) {
  using util::json::field;
  return std::tuple{field("fromYear", &CarryPreview::from_year), field("fromMonth", &CarryPreview::from_month),
                    field("lastCount", &CarryPreview::last_count), field("draftCount", &CarryPreview::draft_count)};
}

// Makes the whole month anew with the fixed seed, so that the same conditions always give the
// same roster. Every active staff member ends with one entry on every open day, a duty or a
// rest. Problems found before the search do not stop it: they come back in `before`.
[[nodiscard]] Result<MakeShiftResult> make_shift(Db& db, std::int32_t year, std::uint32_t month);

// Makes the month from the previous month's duties, kept where the rules allow and completed
// by the search. Refused when the previous month has no duty, or when not one duty could be
// placed (the month then stays as it was).
[[nodiscard]] Result<MakeShiftResult> carry_last_month(Db& db, std::int32_t year, std::uint32_t month);

// What `carry_last_month` would start from; only reads, so it answers in company mode too.
[[nodiscard]] Result<CarryPreview> carry_preview(Db& db, std::int32_t year, std::uint32_t month);

}  // namespace lib::commands
