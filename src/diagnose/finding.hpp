#pragma once

// One concern about a month: from the diagnosis before making a roster, from the diagnosis of
// a roster, or from the labour-law check. A finding is a plain value that the raising code
// fills in and appends to its list; the core never words, merges or stores findings. The
// interface keeps one text per kind code, so the codes below are a vocabulary shared with it:
// a code that is not listed here has no text to show.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "util/json.hpp"

namespace diagnose {

struct Finding {
  std::optional<std::int64_t> from_min;        // start of the time band concerned
  std::optional<std::int64_t> to_min;          // its end; may pass 1440
  std::optional<std::int64_t> other_staff_id;  // the second person of a finding about two
  std::string severity;                        // one of `severity::*`
  std::string kind;                            // one of `kind::*`
  std::optional<std::uint32_t> day;            // index within the month, 0 = the 1st
  std::optional<std::string> date;             // the same day as a date text
  std::optional<std::int64_t> role_id;
  std::optional<std::int64_t> staff_id;
  std::optional<std::int64_t> pattern_id;
  std::optional<std::int64_t> group_id;
  std::optional<std::int64_t> count;   // the kind's first figure, as a rule what there is
  std::optional<std::int64_t> count2;  // its second, as a rule what is needed or allowed
  std::optional<std::int64_t> months;  // how many months a figure covers

  // A finding of that severity and kind about nothing in particular yet.
  [[nodiscard]] static Finding make(std::string_view severity, std::string_view kind) {
    Finding f;
    f.severity = std::string(severity);
    f.kind = std::string(kind);
    return f;
  }

  // This finding, about the day with that index and date.
  [[nodiscard]] Finding on_day(std::uint32_t day_index, std::string_view date_text) const {
    Finding f = *this;
    f.day = day_index;
    f.date = std::string(date_text);
    return f;
  }

  // This finding, about that date; the day index is set only when one is given, otherwise the
  // finding keeps the one it had (callers that know only a date, like the labour-law check,
  // pass none).
  [[nodiscard]] Finding on(std::string_view date_text, std::optional<std::uint32_t> day_index = std::nullopt) const {
    Finding f = *this;
    f.date = std::string(date_text);
    if (day_index) f.day = day_index;
    return f;
  }

  friend bool operator==(const Finding&, const Finding&) = default;
};

// Every key is always written, an absent value as null.
inline constexpr auto json_fields(std::type_identity<Finding>) {
  using util::json::field;
  return std::tuple{field("fromMin", &Finding::from_min),   field("toMin", &Finding::to_min),
                    field("otherStaffId", &Finding::other_staff_id), field("severity", &Finding::severity),
                    field("kind", &Finding::kind),          field("day", &Finding::day),
                    field("date", &Finding::date),          field("roleId", &Finding::role_id),
                    field("staffId", &Finding::staff_id),   field("patternId", &Finding::pattern_id),
                    field("groupId", &Finding::group_id),   field("count", &Finding::count),
                    field("count2", &Finding::count2),      field("months", &Finding::months)};
}

namespace severity {
// Raised by the two diagnoses.
inline constexpr std::string_view blocking = "blocking";
inline constexpr std::string_view notice = "notice";
// Raised by the labour-law check.
inline constexpr std::string_view over = "over";
inline constexpr std::string_view check = "check";
inline constexpr std::string_view watch = "watch";
}  // namespace severity

namespace kind {

// Before making a roster: whether the month can be staffed at all.
inline constexpr std::string_view not_started_yet = "not_started_yet";
inline constexpr std::string_view no_weekday = "no_weekday";
inline constexpr std::string_view no_day_at_all = "no_day_at_all";
inline constexpr std::string_view no_candidate_day_role = "no_candidate_day_role";
inline constexpr std::string_view no_candidate_pattern = "no_candidate_pattern";
inline constexpr std::string_view capacity_short = "capacity_short";
inline constexpr std::string_view capacity_excess = "capacity_excess";
inline constexpr std::string_view role_capacity_short = "role_capacity_short";
inline constexpr std::string_view no_one_for_role = "no_one_for_role";
inline constexpr std::string_view coverage_no_one = "coverage_no_one";
inline constexpr std::string_view coverage_no_candidate = "coverage_no_candidate";

inline constexpr std::array pre = {not_started_yet,       no_weekday,      no_day_at_all,
                                   no_candidate_day_role, no_candidate_pattern, capacity_short,
                                   capacity_excess,       role_capacity_short,  no_one_for_role,
                                   coverage_no_one,       coverage_no_candidate};

// After making or editing a roster. The first three are also the placement conflicts' codes.
inline constexpr std::string_view overlapping_shift = "overlapping_shift";
inline constexpr std::string_view staff_pair_conflict = "staff_pair_conflict";
inline constexpr std::string_view rest_after_shift = "rest_after_shift";
inline constexpr std::string_view time_staff_short = "time_staff_short";
inline constexpr std::string_view time_role_short = "time_role_short";
inline constexpr std::string_view closed_day_shift = "closed_day_shift";
inline constexpr std::string_view short_staff = "short_staff";
inline constexpr std::string_view must_rest_overridden = "must_rest_overridden";
inline constexpr std::string_view hard_broken = "hard_broken";
inline constexpr std::string_view outside_hours = "outside_hours";
inline constexpr std::string_view outside_time_wish = "outside_time_wish";
inline constexpr std::string_view prefer_rest_broken = "prefer_rest_broken";
inline constexpr std::string_view long_run = "long_run";
inline constexpr std::string_view fixed_day_missing = "fixed_day_missing";
inline constexpr std::string_view days_gap = "days_gap";
inline constexpr std::string_view no_shift_at_all = "no_shift_at_all";
inline constexpr std::string_view overlap_prev_day = "overlap_prev_day";
inline constexpr std::string_view hours_gap = "hours_gap";
inline constexpr std::string_view coverage_short = "coverage_short";
inline constexpr std::string_view weekend_gap = "weekend_gap";

inline constexpr std::array post = {overlapping_shift, staff_pair_conflict,  rest_after_shift,  time_staff_short,
                                    time_role_short,   closed_day_shift,     short_staff,       must_rest_overridden,
                                    hard_broken,       outside_hours,        outside_time_wish, prefer_rest_broken,
                                    long_run,          fixed_day_missing,    days_gap,          no_shift_at_all,
                                    overlap_prev_day,  hours_gap,            coverage_short,    weekend_gap};

// The labour-law check.
inline constexpr std::string_view legal_daily_over = "legal_daily_over";
inline constexpr std::string_view legal_break_short = "legal_break_short";
inline constexpr std::string_view legal_minor_night = "legal_minor_night";
inline constexpr std::string_view legal_minor_daily_over = "legal_minor_daily_over";
inline constexpr std::string_view legal_minor_holiday_work = "legal_minor_holiday_work";
inline constexpr std::string_view legal_weekly_over = "legal_weekly_over";
inline constexpr std::string_view legal_no_holiday = "legal_no_holiday";
inline constexpr std::string_view legal_minor_weekly_over = "legal_minor_weekly_over";
inline constexpr std::string_view legal_no_36 = "legal_no_36";
inline constexpr std::string_view legal_ot_month_over = "legal_ot_month_over";
inline constexpr std::string_view legal_ot_month_near = "legal_ot_month_near";
inline constexpr std::string_view legal_ot_month_60 = "legal_ot_month_60";
inline constexpr std::string_view legal_total_month_over = "legal_total_month_over";
inline constexpr std::string_view legal_total_month_near = "legal_total_month_near";
inline constexpr std::string_view legal_ot_year_over = "legal_ot_year_over";
inline constexpr std::string_view legal_ot_year_near = "legal_ot_year_near";
inline constexpr std::string_view legal_ot_over_count = "legal_ot_over_count";
inline constexpr std::string_view legal_ot_over_count_near = "legal_ot_over_count_near";
inline constexpr std::string_view legal_avg_over = "legal_avg_over";
inline constexpr std::string_view legal_avg_near = "legal_avg_near";

inline constexpr std::array legal = {legal_daily_over,       legal_break_short,        legal_minor_night,
                                     legal_minor_daily_over, legal_minor_holiday_work, legal_weekly_over,
                                     legal_no_holiday,       legal_minor_weekly_over,  legal_no_36,
                                     legal_ot_month_over,    legal_ot_month_near,      legal_ot_month_60,
                                     legal_total_month_over, legal_total_month_near,   legal_ot_year_over,
                                     legal_ot_year_near,     legal_ot_over_count,      legal_ot_over_count_near,
                                     legal_avg_over,         legal_avg_near};

}  // namespace kind

}  // namespace diagnose
