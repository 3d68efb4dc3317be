#include "db/legal_settings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace db::legal {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), is_digit); }

// The stored text, or null when the key is missing or its value is NULL.
const std::string* text_of(const Values& values, std::string_view key) {
  const auto it = values.find(key);
  if (it == values.end() || !it->second) return nullptr;
  return &*it->second;
}

// A text in decimal notation, split so that the parser sees no sign (it refuses "+") and so
// that an out-of-range result can be told apart: too large or too small.
struct Decimal {
  bool negative = false;
  std::string_view body;   // digits, point and exponent, without the leading sign
  bool zero = true;        // every mantissa digit is 0
  std::int64_t order = 0;  // power of ten of the first significant digit
};

std::optional<Decimal> scan_decimal(std::string_view text) {
  // Far beyond any double; keeps the exponent arithmetic from overflowing.
  constexpr std::int64_t exponent_cap = 1'000'000'000;
  Decimal d;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  const std::size_t body_start = i;

  std::int64_t int_digits = 0;
  std::int64_t first_significant = -1;  // index among all mantissa digits
  std::int64_t digit_index = 0;
  const auto take_digits = [&](std::int64_t& count) {
    while (i < text.size() && is_digit(text[i])) {
      if (text[i] != '0' && first_significant < 0) first_significant = digit_index;
      ++digit_index;
      ++count;
      ++i;
    }
  };
  take_digits(int_digits);
  std::int64_t frac_digits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    take_digits(frac_digits);
  }
  if (int_digits + frac_digits == 0) return std::nullopt;

  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    const std::size_t exponent_start = i;
    while (i < text.size() && is_digit(text[i])) {
      exponent = std::min(exponent * 10 + (text[i] - '0'), exponent_cap);
      ++i;
    }
    if (i == exponent_start) return std::nullopt;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  d.body = text.substr(body_start);
  d.zero = first_significant < 0;
  if (!d.zero) d.order = int_digits - 1 - first_significant + exponent;
  return d;
}

}  // namespace

Result<Values> read_all(Connection& conn) {
  auto stmt = conn.query("SELECT key, value FROM legal_setting");
  if (!stmt) return util::fail(std::move(stmt.error()));
  Values values;
  auto walked = stmt->each([&](const Statement& row) {
    values.insert_or_assign(row.get<std::string>(0), row.get<std::optional<std::string>>(1));
  });
  if (!walked) return util::fail(std::move(walked.error()));
  return values;
}

std::int64_t num(const Values& values, std::string_view key, std::int64_t fallback) {
  const std::string* text = text_of(values, key);
  if (!text || text->empty()) return fallback;
  std::string_view s = *text;
  const bool signed_text = s.front() == '+' || s.front() == '-';
  if (!all_digits(s.substr(signed_text ? 1 : 0))) return fallback;
  // The parser takes "-" itself but not "+".
  if (s.front() == '+') s.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return fallback;
  return value;
}

namespace {

// The word forms of the decimal reader ("inf", "infinity", "nan", any case, with a sign).
std::optional<double> non_finite_word(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "inf" || lower == "infinity") {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (lower == "nan") return std::numeric_limits<double>::quiet_NaN();
  return std::nullopt;
}

}  // namespace

// A text the decimal reader takes as infinity or not-a-number ("inf", "nan", "1e999") gives
// that non-finite value: it means "not set". The JSON form writes it as null and the labour
// cost lists the rate as unset and prices it 0, so it never reaches a conversion to money.
double real(const Values& values, std::string_view key, double fallback) {
  const std::string* text = text_of(values, key);
  if (!text) return fallback;
  if (const auto word = non_finite_word(*text)) return *word;
  const auto decimal = scan_decimal(*text);
  if (!decimal) return fallback;
  const std::string_view body = decimal->body;
  double value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range && !decimal->zero && decimal->order < 0) {
    return decimal->negative ? -0.0 : 0.0;
  }
  if (ec == std::errc::result_out_of_range && !decimal->zero && decimal->order > 0) {
    return decimal->negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (ec != std::errc{} || end != body.data() + body.size()) return fallback;
  return decimal->negative ? -value : value;
}

std::optional<std::uint64_t> weekday(const Values& values, std::string_view key) {
  const std::string* text = text_of(values, key);
  if (!text) return std::nullopt;
  std::string_view s = *text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (!all_digits(s)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

Result<LegalSettings> get(Connection& conn) {
  auto values = read_all(conn);
  if (!values) return util::fail(std::move(values.error()));
  const Values& v = *values;
  const LegalSettings d;
  const auto flag = [&](std::string_view key) { return num(v, key, 0) != 0; };

  LegalSettings s;
  s.daily_limit_min = num(v, "daily_limit_min", d.daily_limit_min);
  s.weekly_limit_min = num(v, "weekly_limit_min", d.weekly_limit_min);
  s.special_workplace = flag("special_workplace");
  // No range is tested on the unsigned fields: the number is kept as read, bits and all.
  s.week_start = static_cast<std::uint64_t>(num(v, "week_start", static_cast<std::int64_t>(d.week_start)));
  s.break_th1_min = num(v, "break_th1_min", d.break_th1_min);
  s.break_need1_min = num(v, "break_need1_min", d.break_need1_min);
  s.break_th2_min = num(v, "break_th2_min", d.break_th2_min);
  s.break_need2_min = num(v, "break_need2_min", d.break_need2_min);
  s.holiday_per_week = num(v, "holiday_per_week", d.holiday_per_week);
  s.legal_holiday_weekday = weekday(v, "legal_holiday_weekday");
  s.night_from_min = num(v, "night_from_min", d.night_from_min);
  s.night_to_min = num(v, "night_to_min", d.night_to_min);
  s.has36 = flag("has_36");
  s.ot_month_limit_min = num(v, "ot_month_limit_min", d.ot_month_limit_min);
  s.ot_year_limit_min = num(v, "ot_year_limit_min", d.ot_year_limit_min);
  s.ot_month_over_count = num(v, "ot_month_over_count", d.ot_month_over_count);
  s.ot_year_start_month =
      static_cast<std::uint32_t>(num(v, "ot_year_start_month", static_cast<std::int64_t>(d.ot_year_start_month)));
  s.special_clause = flag("special_clause");
  s.ot_year_special_min = num(v, "ot_year_special_min", d.ot_year_special_min);
  s.total_month_limit_min = num(v, "total_month_limit_min", d.total_month_limit_min);
  s.total_avg_limit_min = num(v, "total_avg_limit_min", d.total_avg_limit_min);
  s.total_avg_months =
      static_cast<std::uint64_t>(num(v, "total_avg_months", static_cast<std::int64_t>(d.total_avg_months)));
  s.ot_over_threshold_min = num(v, "ot_over_threshold_min", d.ot_over_threshold_min);
  s.rate_overtime = real(v, "rate_overtime", d.rate_overtime);
  s.rate_overtime_over = real(v, "rate_overtime_over", d.rate_overtime_over);
  s.rate_night = real(v, "rate_night", d.rate_night);
  s.rate_holiday = real(v, "rate_holiday", d.rate_holiday);
  s.minor_age = num(v, "minor_age", d.minor_age);
  s.flex_work = flag("flex_work");
  return s;
}

Result<void> set_many(Connection& conn, const std::vector<Pair>& pairs) {
  auto tx = Transaction::begin(conn);
  if (!tx) return util::fail(std::move(tx.error()));
  for (const Pair& pair : pairs) {
    auto r =
        conn.run("INSERT INTO legal_setting (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2",
                 pair.key, pair.value);
    if (!r) return util::fail(std::move(r.error()));
  }
  return tx->commit();
}

}  // namespace db::legal
