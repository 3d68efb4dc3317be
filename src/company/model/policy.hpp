#pragma once

// Headquarters' planning policy for all stores of the company document: the switches of the
// extra planning rules, the classification of store patterns as early or late shifts, and one
// profile per person (grade, late-task qualifications, jinjer employee number). The two lists
// hold whether or not the switch is on.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/json.hpp"
#include "util/result.hpp"

namespace company {
struct Company;
}

namespace company::policy {

inline constexpr std::string_view limits_refused = "休日・連勤の上限を確認してください";
inline constexpr std::string_view profiles_refused = "職員の本部向け設定を確認してください";
inline constexpr std::string_view classes_refused = "早番・遅番の分類を確認してください";

// A store pattern counted as an early ("early") or late ("late") shift.
struct ShiftClass {
  std::int64_t store_id = 0;
  std::int64_t pattern_id = 0;
  std::string kind;

  friend bool operator==(const ShiftClass&, const ShiftClass&) = default;
};

inline constexpr auto json_fields(std::type_identity<ShiftClass>) {
  using util::json::field;
  return std::tuple{field("storeId", &ShiftClass::store_id), field("patternId", &ShiftClass::pattern_id),
                    field("kind", &ShiftClass::kind)};
}

// What headquarters knows of one person. A person without a profile has no grade and takes no
// late task.
struct PersonProfile {
  std::int64_t person_id = 0;
  std::string grade;  // "senior", "middle", "junior" or "unspecified"
  bool can_clean = false;
  bool can_close = false;
  std::string jinjer_id;  // empty: not set

  friend bool operator==(const PersonProfile&, const PersonProfile&) = default;
};

inline constexpr auto json_fields(std::type_identity<PersonProfile>) {
  using util::json::field;
  return std::tuple{field("personId", &PersonProfile::person_id), field("grade", &PersonProfile::grade),
                    field("canClean", &PersonProfile::can_clean), field("canClose", &PersonProfile::can_close),
                    field("jinjerId", &PersonProfile::jinjer_id)};
}

// Every key may be missing (an older document, an empty payload object); the value-initialised
// policy is the switched-off one with empty lists.
struct PlanningPolicy {
  bool enabled = false;
  std::uint8_t rest_days_per_block = 0;  // rest days in every 7-day block; 0 = no demand
  std::uint8_t max_consecutive = 0;      // company-wide cap on a run of days; 0 = none
  bool balance_shifts = false;
  bool mix_grades = false;
  bool assign_late_tasks = false;
  std::vector<ShiftClass> shift_classes;
  std::vector<PersonProfile> people;

  // Holds the policy against the document it is meant for: its limits, its profiles (each
  // person once and known, a known grade, a jinjer number that fits a CSV field), its classes
  // (each store and pattern once, a known kind and store). The first failure is the sentence.
  [[nodiscard]] Result<void> validate(const Company& company) const;

  [[nodiscard]] PlanningPolicy clone() const { return *this; }

  friend bool operator==(const PlanningPolicy&, const PlanningPolicy&) = default;
};

inline constexpr auto json_fields(std::type_identity<PlanningPolicy>) {
  using util::json::field_or_empty;
  using P = PlanningPolicy;
  return std::tuple{field_or_empty("enabled", &P::enabled),
                    field_or_empty("restDaysPerBlock", &P::rest_days_per_block),
                    field_or_empty("maxConsecutive", &P::max_consecutive),
                    field_or_empty("balanceShifts", &P::balance_shifts),
                    field_or_empty("mixGrades", &P::mix_grades),
                    field_or_empty("assignLateTasks", &P::assign_late_tasks),
                    field_or_empty("shiftClasses", &P::shift_classes),
                    field_or_empty("people", &P::people)};
}

// The kind ("early" or "late") of the first shift class of the policy for the store and
// pattern, or nullptr when the pair has none.
[[nodiscard]] const std::string* shift_kind(const PlanningPolicy& policy, std::int64_t store_id,
                                            std::int64_t pattern_id);

// The first profile of the policy for the person, or nullptr.
[[nodiscard]] const PersonProfile* profile_of(const PlanningPolicy& policy, std::int64_t person_id);

// Whether the profile may take the late task ("closing" or "cleaning"; any other text: no).
[[nodiscard]] bool can_take(const PersonProfile& profile, std::string_view task);

// Whole days since 1970-01-01 of a date text, read leniently (the callers pass checked dates);
// 0 for a text that does not read.
[[nodiscard]] std::int64_t day_number(std::string_view date);

// The 7-day block that holds the date: its first day and the day after its last, as day
// numbers. Blocks count from 1 January of the date's own year, so the year's last block runs
// on into January and the next year starts afresh.
[[nodiscard]] std::pair<std::int64_t, std::int64_t> block(std::string_view date);

}  // namespace company::policy
