#pragma once

// Who could take over a duty: every active staff member with how he stands on the day, best
// suited first. The ranking is a fixed sum of penalties, so the interface can show the list as
// it comes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "db/plan.hpp"
#include "db/shift.hpp"
#include "db/wishes.hpp"
#include "lib/state.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace lib::commands {

struct Candidate {
  std::int64_t staff_id = 0;
  bool available = false;  // free to be scheduled that day
  bool can_role = false;   // has one of the asked roles (or none was asked)
  bool time_ok = false;    // the duty's hours fit him that day
  std::string now;         // "working", "rest" or "none"
  std::optional<std::int64_t> now_pattern_id;
  std::optional<std::string> wish;  // the kind of his wish for the day
  std::int64_t run_if_placed = 0;   // working days in a row with this one, across the month's edges
  std::int64_t max_consecutive = 0;

  friend bool operator==(const Candidate&, const Candidate&) = default;
};

inline constexpr auto json_fields(std::type_identity<Candidate>) {
  using util::json::field;
  return std::tuple{field("staffId", &Candidate::staff_id),
                    field("available", &Candidate::available),
                    field("canRole", &Candidate::can_role),
                    field("timeOk", &Candidate::time_ok),
                    field("now", &Candidate::now),
                    field("nowPatternId", &Candidate::now_pattern_id),
                    field("wish", &Candidate::wish),
                    field("runIfPlaced", &Candidate::run_if_placed),
                    field("maxConsecutive", &Candidate::max_consecutive)};
}

// The ranking of the month's staff for a duty of the pattern on the date, given the month's
// roster and wishes: not available 100, none of the roles 50, hours not fitting 40, working
// already 20, any wish 10, a run beyond his limit 5; the lowest sum first, staff order among
// equals. An unknown pattern fits everybody; a date that is not a day of the month is refused.
[[nodiscard]] Result<std::vector<Candidate>> rank_replacements(const db::plan::PlanInput& plan,
                                                               std::span<const db::Assignment> rows,
                                                               std::span<const db::DayWish> wishes,
                                                               const std::string& date, std::int64_t pattern_id,
                                                               const std::vector<std::int64_t>& role_ids);

// The ranking for the stored month. Only reads, so it answers in company mode too.
[[nodiscard]] Result<std::vector<Candidate>> replacement_candidates(Db& db, std::int32_t year, std::uint32_t month,
                                                                    const std::string& date, std::int64_t pattern_id,
                                                                    const std::vector<std::int64_t>& role_ids);

}  // namespace lib::commands
