#include "lib/arguments.hpp"

#include <algorithm>
#include <array>

#include "db/time_bands.hpp"

namespace lib::arguments {

namespace {

constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

constexpr std::array<std::string_view, 3> day_kinds = {"normal", "busy", "quiet"};
constexpr std::array<std::string_view, 5> calendar_kinds = {"normal", "busy", "quiet", "closed", "open"};
constexpr std::array<std::string_view, 3> wish_kinds = {"must_rest", "prefer_rest", "time"};

// The stored keys of the labour-law settings, in the order of the record's fields. A key
// outside them would be stored and never read, so saving it would change nothing.
constexpr std::array<std::string_view, 29> legal_setting_keys = {
    "daily_limit_min",     "weekly_limit_min",      "special_workplace",     "week_start",
    "break_th1_min",       "break_need1_min",       "break_th2_min",         "break_need2_min",
    "holiday_per_week",    "legal_holiday_weekday", "night_from_min",        "night_to_min",
    "has_36",              "ot_month_limit_min",    "ot_year_limit_min",     "ot_month_over_count",
    "ot_year_start_month", "special_clause",        "ot_year_special_min",   "total_month_limit_min",
    "total_avg_limit_min", "total_avg_months",      "ot_over_threshold_min", "rate_overtime",
    "rate_overtime_over",  "rate_night",            "rate_holiday",          "minor_age",
    "flex_work"};

// The interface names a setting by the record's key and sends the stored key made from it (each
// "_" and the character after it become that character in upper case): check that the list
// above is exactly what the record's descriptor gives, field by field.
constexpr bool camel_case_of(std::string_view stored, std::string_view camel) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < stored.size(); ++i, ++j) {
    char c = stored[i];
    if (c == '_' && i + 1 < stored.size()) {
      c = stored[++i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (j >= camel.size() || camel[j] != c) return false;
  }
  return j == camel.size();
}

constexpr bool keys_follow_the_record() {
  constexpr auto fields = json_fields(std::type_identity<db::legal::LegalSettings>{});
  if (std::tuple_size_v<std::remove_const_t<decltype(fields)>> != legal_setting_keys.size()) return false;
  std::size_t i = 0;
  return std::apply([&](const auto&... f) { return (camel_case_of(legal_setting_keys[i++], f.key) && ...); },
                    fields);
}
static_assert(keys_follow_the_record());

// Every rule sits on a member that the record's descriptor lists; one that does not would
// never be applied.
template <class R>
constexpr bool rules_sit_on_fields() {
  constexpr auto fields = json_fields(std::type_identity<R>{});
  const auto listed = [&](auto member) {
    return std::apply([&](const auto&... f) { return (detail::same_member(f.member, member) || ...); }, fields);
  };
  return std::apply([&](const auto&... c) { return (listed(c.member) && ...); }, rules<R>);
}
static_assert(rules_sit_on_fields<db::conditions::Store>());
static_assert(rules_sit_on_fields<db::StaffInput>());
static_assert(rules_sit_on_fields<db::conditions::PatternInput>());
static_assert(rules_sit_on_fields<db::conditions::NeedCell>());
static_assert(rules_sit_on_fields<db::DayWish>());
static_assert(rules_sit_on_fields<db::CoverageGroupInput>());
static_assert(rules_sit_on_fields<db::Assignment>());
static_assert(rules_sit_on_fields<db::ActualWork>());
static_assert(rules_sit_on_fields<db::legal::Pair>());

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& codes, std::string_view text) {
  return std::find(codes.begin(), codes.end(), text) != codes.end();
}

// Whether a refused text may be quoted: plain ASCII words only, short enough to read.
bool quotable(std::string_view text) {
  constexpr std::size_t longest = 64;
  return !text.empty() && text.size() <= longest && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

}  // namespace

std::optional<Fault> Whole::test(std::int64_t value) const {
  if (value >= min && value <= max) return std::nullopt;
  std::string expected = "expected " + std::string(noun);
  if (min == int64_min) {
    expected += " up to " + std::to_string(max);
  } else if (max == int64_max) {
    expected += " of at least " + std::to_string(min);
  } else {
    expected += " from " + std::to_string(min) + " to " + std::to_string(max);
  }
  return Fault{"invalid value: integer `" + std::to_string(value) + "`, " + expected, {}};
}

std::optional<Fault> Text::test(std::string_view value) const {
  if (accepts(value)) return std::nullopt;
  const std::string shown = show && quotable(value) ? "`" + std::string(value) + "`" : "string";
  return Fault{"invalid value: " + shown + ", expected " + std::string(noun), {}};
}

bool is_date(std::string_view text) { return db::scheduling::valid_date(text); }
bool is_day_kind(std::string_view text) { return one_of(day_kinds, text); }
bool is_calendar_kind(std::string_view text) { return one_of(calendar_kinds, text); }
bool is_wish_kind(std::string_view text) { return one_of(wish_kinds, text); }
bool is_legal_setting_key(std::string_view text) { return one_of(legal_setting_keys, text); }

Result<db::conditions::Store> read_loose(std::type_identity<db::conditions::Store>, const util::json::Json& value) {
  if (!value.is_object()) return util::json::read<db::conditions::Store>(value);
  util::json::Json filled = value;
  const db::conditions::Store defaults;
  // Absent only: a null or a wrong type in them is still the reader's to refuse.
  if (!filled.contains("costLocked")) filled["costLocked"] = defaults.cost_locked;
  if (!filled.contains("setupStep")) filled["setupStep"] = defaults.setup_step;
  if (!filled.contains("hasPin")) filled["hasPin"] = defaults.has_pin;
  return util::json::read<db::conditions::Store>(filled);
}

}  // namespace lib::arguments
