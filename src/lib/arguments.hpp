#pragma once

// What a command argument must mean, beyond the JSON form the reader already insists on: dates
// that name a real day, codes the program knows, times a duty can have, positive ids, counts
// and amounts that no sum in the reports can overflow. The handler asks here after reading an
// argument and before the command runs, so a value that no correct caller sends is refused like
// any other malformed argument, and is never stored to do harm later (a date the month's
// listing cannot find, a wage that turns the cost into nonsense).
//
// Rules of a record are attached to its members below; the record's JSON descriptor walks them
// and names the refused field the way a reading fault names it.
//
// Left unchecked on purpose, because the commands answer them with sentences of their own or
// take any value: the roster entry's kind, the export kind, the report basis, the staff
// member's employment and status codes, the staff numbers' sign, a need cell's sign (left
// out when saved), pattern and work breaks (clamped into the duty), the setup step, the
// labour-law values. So are the dates and day
// kinds of commands that only read or delete: nothing is stored from them, and a row stored
// under a malformed date before these rules can still be removed by a script.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "db/actual.hpp"
#include "db/coverage.hpp"
#include "db/legal_settings.hpp"
#include "db/needs.hpp"
#include "db/patterns.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "db/store.hpp"
#include "db/wishes.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace lib::arguments {

using util::json::Fault;

// A whole number within [min, max]; `noun` names what the field holds in the refusal.
struct Whole {
  std::int64_t min = std::numeric_limits<std::int64_t>::min();
  std::int64_t max = std::numeric_limits<std::int64_t>::max();
  std::string_view noun;

  [[nodiscard]] std::optional<Fault> test(std::int64_t value) const;
};

// A text that `accepts` takes. With `show`, a refused text made only of ASCII letters, digits,
// "-" and "_" is quoted in the refusal; any other (Japanese text above all, which would pass
// the interface's error mapper as one of our sentences) is only called a string.
struct Text {
  bool (*accepts)(std::string_view) = nullptr;
  std::string_view noun;
  bool show = false;

  [[nodiscard]] std::optional<Fault> test(std::string_view value) const;
};

// No rule beyond the record rules of the value's type.
struct Any {};

// The latest minute the interface's time fields can produce: "翌47:59", the next day's marker
// on the largest hour they parse. Duties end past midnight, so times run beyond 1440.
inline constexpr std::int64_t latest_minute = 1440 + 47 * 60 + 59;

// The largest count or yen amount taken where the screens set no bound of their own: more than
// any shop counts or pays, and small enough that no sum or product of such numbers in the
// reports comes near the end of int64.
inline constexpr std::int64_t largest_whole = 999'999'999;

inline constexpr Whole time_of_day{0, latest_minute, "a time in minutes"};
inline constexpr Whole id{1, std::numeric_limits<std::int64_t>::max(), "an id"};
inline constexpr Whole count{0, largest_whole, "a count"};
// A need cell of 0 or less is left out when saved (a date keeps its 0), so only the top is held.
inline constexpr Whole need_count{std::numeric_limits<std::int64_t>::min(), largest_whole, "a count"};
inline constexpr Whole weekday_mask{0, 127, "a weekday mask"};
// The staff member's masks are cut to seven bits when saved, so any higher bits may come.
inline constexpr Whole wide_weekday_mask{0, std::numeric_limits<std::int64_t>::max(), "a weekday mask"};
// The staff numbers' sign is the save command's to refuse, with its own sentence.
inline constexpr Whole staff_number{std::numeric_limits<std::int64_t>::min(), largest_whole, "a number"};

bool is_date(std::string_view text);
bool is_day_kind(std::string_view text);
bool is_calendar_kind(std::string_view text);
bool is_wish_kind(std::string_view text);
bool is_legal_setting_key(std::string_view text);

inline constexpr Text date{is_date, "a real date written YYYY-MM-DD", true};
inline constexpr Text day_kind{is_day_kind, "a day kind"};
inline constexpr Text calendar_kind{is_calendar_kind, "a calendar day kind"};
inline constexpr Text wish_kind{is_wish_kind, "a wish kind"};
inline constexpr Text legal_setting_key{is_legal_setting_key, "one of the labour-law setting keys", true};

// One rule on one member of a record.
template <class R, class M, class Rule>
struct Check {
  M R::*member;
  Rule rule;
};

template <class R, class M, class Rule>
constexpr Check<R, M, Rule> check(M R::*member, Rule rule) {
  return {member, rule};
}

// The rules of a record's members; none unless given below.
template <class R>
inline constexpr auto rules = std::tuple{};

template <>
inline constexpr auto rules<db::conditions::Store> =
    std::tuple{check(&db::conditions::Store::open_weekdays, weekday_mask),
               check(&db::conditions::Store::open_from, time_of_day),
               check(&db::conditions::Store::open_to, time_of_day)};

template <>
inline constexpr auto rules<db::StaffInput> = std::tuple{
    check(&db::StaffInput::id, id),
    check(&db::StaffInput::started_on, date),
    check(&db::StaffInput::birthday, date),
    check(&db::StaffInput::available_weekdays, wide_weekday_mask),
    check(&db::StaffInput::available_from, time_of_day),
    check(&db::StaffInput::available_to, time_of_day),
    check(&db::StaffInput::fixed_weekdays, wide_weekday_mask),
    check(&db::StaffInput::desired_days, staff_number),
    check(&db::StaffInput::desired_hours, staff_number),
    check(&db::StaffInput::max_consecutive, staff_number),
    check(&db::StaffInput::hourly_wage, staff_number),
    check(&db::StaffInput::monthly_wage, staff_number),
    check(&db::StaffInput::commute_fee, staff_number),
    check(&db::StaffInput::allowance, staff_number),
    check(&db::StaffInput::role_ids, id)};

template <>
inline constexpr auto rules<db::conditions::PatternInput> =
    std::tuple{check(&db::conditions::PatternInput::id, id),
               check(&db::conditions::PatternInput::start_min, time_of_day),
               check(&db::conditions::PatternInput::end_min, time_of_day)};

template <>
inline constexpr auto rules<db::conditions::NeedCell> =
    std::tuple{check(&db::conditions::NeedCell::role_id, id), check(&db::conditions::NeedCell::pattern_id, id),
               check(&db::conditions::NeedCell::count, need_count)};

template <>
inline constexpr auto rules<db::DayWish> =
    std::tuple{check(&db::DayWish::staff_id, id), check(&db::DayWish::date, date),
               check(&db::DayWish::kind, wish_kind), check(&db::DayWish::from_min, time_of_day),
               check(&db::DayWish::to_min, time_of_day)};

template <>
inline constexpr auto rules<db::CoverageGroupInput> =
    std::tuple{check(&db::CoverageGroupInput::id, id), check(&db::CoverageGroupInput::role_ids, id),
               check(&db::CoverageGroupInput::normal, count), check(&db::CoverageGroupInput::busy, count),
               check(&db::CoverageGroupInput::quiet, count)};

template <>
inline constexpr auto rules<db::Assignment> =
    std::tuple{check(&db::Assignment::staff_id, id),          check(&db::Assignment::date, date),
               check(&db::Assignment::pattern_id, id),        check(&db::Assignment::from_min, time_of_day),
               check(&db::Assignment::to_min, time_of_day),   check(&db::Assignment::break_min, time_of_day)};

template <>
inline constexpr auto rules<db::ActualWork> =
    std::tuple{check(&db::ActualWork::staff_id, id), check(&db::ActualWork::date, date),
               check(&db::ActualWork::start_min, time_of_day), check(&db::ActualWork::end_min, time_of_day)};

template <>
inline constexpr auto rules<db::legal::Pair> = std::tuple{check(&db::legal::Pair::key, legal_setting_key)};

namespace detail {

template <class A, class B>
constexpr bool same_member(A a, B b) {
  if constexpr (std::is_same_v<A, B>) {
    return a == b;
  } else {
    return false;
  }
}

// A rule on a member's value: none passes, and a list passes when each element does.
template <class Rule, class V>
std::optional<Fault> apply(const Rule& rule, const V& value) {
  if constexpr (util::json::detail::is_optional<V>::value) {
    return value ? apply(rule, *value) : std::nullopt;
  } else if constexpr (util::json::detail::is_vector<V>::value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto fault = apply(rule, value[i])) {
        fault->under_index(i);
        return fault;
      }
    }
    return std::nullopt;
  } else {
    return rule.test(value);
  }
}

// One rule applied to the field's value when it sits on the field's member.
template <class R, class M, class N, class Rule>
std::optional<Fault> apply_on(const Check<R, N, Rule>& c, const util::json::Field<R, M>& field, const R& record) {
  if constexpr (std::is_same_v<M, N>) {
    if (c.member == field.member) return apply(c.rule, record.*(field.member));
  }
  return std::nullopt;
}

// The rules of `rules<R>` that sit on the field's member, applied to its value.
struct RecordRules {
  template <class R, class M>
  std::optional<Fault> operator()(const R& record, const util::json::Field<R, M>& field) const {
    std::optional<Fault> fault;
    std::apply([&](const auto&... c) { ((fault ? void() : void(fault = apply_on(c, field, record))), ...); },
               rules<R>);
    return fault;
  }
};

}  // namespace detail

// The first fault of an argument read as a T: the argument's own rule, then the rules of every
// record within it, in field order.
template <class T, class Rule>
[[nodiscard]] std::optional<Fault> check_argument(const T& value, const Rule& rule) {
  if constexpr (!std::is_same_v<Rule, Any>) {
    if (auto fault = detail::apply(rule, value)) return fault;
  }
  return util::json::inspect(value, detail::RecordRules{});
}

// The store record as `save_store` takes it: the lock, the setup step and the PIN flag are
// not written there, so a caller may leave them out.
[[nodiscard]] Result<db::conditions::Store> read_loose(std::type_identity<db::conditions::Store>,
                                                       const util::json::Json& value);

}  // namespace lib::arguments
