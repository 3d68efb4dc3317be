#pragma once

// Automatic duties for a month: every duty of the chosen stores that is not locked is made
// again from the stores' own patterns, one duty at a time, each the candidate that best reduces
// the store day's shortage under every cross-store rule. Three orders of the days are tried
// while time allows and the one that leaves the least shortage is kept.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "company/model/document.hpp"
#include "company/planning/plans.hpp"
#include "util/result.hpp"

namespace company::planning {

inline constexpr std::string_view no_store_selected = "自動作成する店舗を選んでください";

// Rebuilds the unlocked duties of the selected stores (in the request's order) over the first
// `day_count` days of the plans' month, then hands out the late tasks. Locked duties, other
// stores' and other months' duties stay and count. Refuses before changing anything when no
// store is selected or a selected store has no plan. `plans` must be built from `company`.
[[nodiscard]] Result<void> generate(Company& company, const Plans& plans, const std::vector<std::int64_t>& store_ids,
                                    std::size_t day_count);

// The order in which a pass (0, 1 or 2) walks the day positions 0 … days − 1: forwards,
// backwards, or by weekday position (1st, 8th, 15th, …, then 2nd, 9th, …).
[[nodiscard]] std::vector<std::size_t> day_order(int pass, std::size_t days);

// The order in which a pass takes the selected stores on a day: fewest spare available people
// first; among equals by (store id + pass) mod 10000, so that no store is always last; then the
// request's order.
[[nodiscard]] std::vector<std::int64_t> store_order(const Plans& plans, const std::vector<std::int64_t>& store_ids,
                                                    std::size_t day, int pass);

// The shortage of a store day in person-minutes over `duties` (any superset of the store's
// duties of the day and the day before): the staffing rows left empty (a timed row by its
// minutes, any other by 60) plus 60 per person the coverage groups lack.
[[nodiscard]] std::int64_t shortage(DayReporter& reporter, std::span<const Duty* const> duties, std::size_t day);

// How much generation wants the candidate (higher is better): its reduction of the shortage
// first, then the person's month so far, help at another store, fixed weekdays, being needed
// elsewhere or preferring rest, desired hours and days, the duty's length and, with the policy
// on, shift balance, grade mix and late-task ability. `person_duties` and `store_duties` may be
// any supersets of the person's duties and of the store's duties that day (say, all of
// `working.duties`); the candidate is not among them.
[[nodiscard]] std::int64_t candidate_score(const Company& working, const Plans& plans,
                                           const std::vector<std::int64_t>& store_ids, const Duty& candidate,
                                           std::size_t day, std::int64_t reduction,
                                           std::span<const Duty* const> person_duties,
                                           std::span<const Duty* const> store_duties);

}  // namespace company::planning
