/*
 * Drafts a month by pairing its dates with source dates of the same weekday and copying entries
 * across. `draft` takes the pairs from `day_map` and looks each source date up in an index of the
 * given entries, so the result follows the target dates and, within one date, the input order.
 */
#include "db/carry.hpp"

#include <string_view>
#include <unordered_map>

#include "db/dates.hpp"

namespace db::carry {

namespace {

int weekday_of(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  return weekday(days_from_civil(Date{year, month, day}));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> day_map(std::int32_t target_year, std::uint32_t target_month,
                                                         std::int32_t source_year, std::uint32_t source_month) {
  std::vector<std::pair<std::string, std::string>> out;
  if (target_month < 1 || target_month > 12 || source_month < 1 || source_month > 12) return out;

  // The source month's days by weekday, in date order: four or five of each.
  std::vector<std::uint32_t> by_weekday[7];
  const std::uint32_t source_days = days_in_month(source_year, source_month);
  for (std::uint32_t n = 1; n <= source_days; ++n) {
    by_weekday[weekday_of(source_year, source_month, n)].push_back(n);
  }

  const std::uint32_t target_days = days_in_month(target_year, target_month);
  out.reserve(target_days);
  for (std::uint32_t n = 1; n <= target_days; ++n) {
    const auto& same = by_weekday[weekday_of(target_year, target_month, n)];
    // Days 1 to 7 give 0, days 8 to 14 give 1. Day 29 gives 28 / 7 = 4, which stays 4 with five
    // such weekdays and wraps to 4 % 4 = 0 with four. Every month has at least 28 days, so `same`
    // is never empty here.
    const std::size_t place = (n - 1) / 7 % same.size();
    out.emplace_back(date_str(target_year, target_month, n), date_str(source_year, source_month, same[place]));
  }
  return out;
}

std::vector<Assignment> draft(std::int32_t target_year, std::uint32_t target_month, std::int32_t source_year,
                              std::uint32_t source_month, std::span<const Assignment> source) {
  // The pattern entries of each source date, in the order given.
  std::unordered_map<std::string_view, std::vector<const Assignment*>> by_date;
  for (const Assignment& entry : source) {
    // The match is on the date text, so entries must spell dates exactly as `date_str` does.
    if (entry.kind == "pattern") by_date[entry.date].push_back(&entry);
  }

  std::vector<Assignment> out;
  for (const auto& [target, from] : day_map(target_year, target_month, source_year, source_month)) {
    const auto found = by_date.find(from);
    if (found == by_date.end()) continue;
    for (const Assignment* entry : found->second) {
      // A wrapped source date serves two target days, so its entries must stay intact for the
      // second.
      Assignment copy = *entry;
      copy.date = target;
      out.push_back(std::move(copy));
    }
  }
  return out;
}

}  // namespace db::carry
