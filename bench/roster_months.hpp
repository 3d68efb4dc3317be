#pragma once

// A made roster of one month for the output benchmarks and tests: March 2026 (31 days, closed
// on Wednesdays), staff with names of every width, patterns of every palette colour (a night
// duty among them), needs on the open days, and one roster entry for every staff member and
// day: mostly pattern duties, some days off and some duties at hours of their own. The same
// arguments always give the same month.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/dates.hpp"
#include "db/plan.hpp"
#include "db/shift.hpp"

namespace roster_months {

// The month with `staff` members and `patterns` patterns (at most 10), and its entries.
inline std::pair<db::plan::PlanInput, std::vector<db::Assignment>> roster_month(std::size_t staff,
                                                                                 std::size_t patterns) {
  constexpr std::int32_t year = 2026;
  constexpr std::uint32_t month = 3;

  struct PatternShape {
    const char* name;
    std::int64_t start;
    std::int64_t end;
    std::int64_t rest;
  };
  static constexpr PatternShape pattern_shapes[] = {
      {"早番", 420, 900, 60},  {"中番", 600, 1080, 60}, {"遅番", 840, 1320, 60}, {"夜勤", 1320, 1800, 60},
      {"通し", 540, 1260, 90}, {"短時間", 600, 840, 0}, {"朝", 360, 600, 0},     {"昼", 660, 900, 0},
      {"夕方", 1020, 1260, 0}, {"棚卸し", 720, 1200, 45}};
  static constexpr const char* family_names[] = {
      "佐藤",  "鈴木",   "高橋", "田中",   "伊藤", "渡辺",     "山本", "中村", "小林",     "加藤",
      "吉田",  "山田",   "佐々木", "山口", "松本", "長谷川", "井上", "木村", "Santos ", "清水"};
  static constexpr const char* given_names[] = {"花子", "太郎",   "美智子アレクサンドラ", "Maria", "健",
                                                "さくら", "一郎", "由美",                 "翔太", "あかり",
                                                "Lee",  "直樹", "真由美"};

  db::plan::PlanInput plan;
  plan.year = year;
  plan.month = month;
  const std::uint32_t day_count = db::days_in_month(year, month);
  for (std::uint32_t n = 1; n <= day_count; ++n) {
    const auto weekday = static_cast<std::uint32_t>(db::weekday(db::days_from_civil({year, month, n})));
    plan.days.push_back(db::plan::PlanDay{.index = n - 1,
                                          .date = db::date_str(year, month, n),
                                          .weekday = weekday,
                                          .open = weekday != 3,
                                          .kind = weekday == 3 ? "closed" : "normal",
                                          .note = ""});
  }

  const std::size_t pattern_count = std::min<std::size_t>(patterns, std::size(pattern_shapes));
  for (std::size_t p = 0; p < pattern_count; ++p) {
    const PatternShape& shape = pattern_shapes[p];
    plan.patterns.push_back(db::conditions::Pattern{.id = static_cast<std::int64_t>(p) + 1,
                                                    .name = shape.name,
                                                    .start_min = shape.start,
                                                    .end_min = shape.end,
                                                    .break_min = shape.rest,
                                                    .sort_order = static_cast<std::int64_t>(p)});
  }

  for (std::size_t k = 0; k < staff; ++k) {
    db::plan::PlanStaff member;
    member.staff.id = 101 + static_cast<std::int64_t>(k);
    member.staff.name = std::string(family_names[k % std::size(family_names)]) +
                        given_names[k % std::size(given_names)];
    member.staff.role_ids = {1};
    member.available_days.assign(day_count, true);
    member.fixed_days.assign(day_count, false);
    member.prefer_rest_days.assign(day_count, false);
    member.time_wishes.assign(day_count, std::nullopt);
    plan.staff.push_back(std::move(member));
  }

  // About a third of the people on each of the first three patterns, every open day.
  const std::int64_t per_pattern = std::max<std::int64_t>(1, static_cast<std::int64_t>(staff) / 4);
  for (std::uint32_t d = 0; d < day_count; ++d) {
    if (!plan.days[d].open) continue;
    for (std::size_t p = 0; p < std::min<std::size_t>(pattern_count, 3); ++p) {
      plan.needs.push_back(db::plan::PlanNeed{
          .day = d, .role_id = 1, .pattern_id = plan.patterns[p].id, .count = per_pattern + (d % 2)});
    }
  }

  std::vector<db::Assignment> rows;
  rows.reserve(staff * day_count);
  for (std::size_t k = 0; k < staff; ++k) {
    for (std::uint32_t d = 0; d < day_count; ++d) {
      db::Assignment row;
      row.staff_id = plan.staff[k].staff.id;
      row.date = plan.days[d].date;
      const std::size_t turn = (k * 7 + d * 3) % 10;
      if (turn < 3 || pattern_count == 0) {
        row.kind = "rest";
      } else if (turn == 3) {
        row.kind = "custom";
        row.from_min = 540 + static_cast<std::int64_t>(k % 4) * 60 + static_cast<std::int64_t>(d % 2) * 930;
        row.to_min = *row.from_min + 300 + static_cast<std::int64_t>(d % 3) * 90;
        if (d % 3 != 0) row.break_min = 45;
      } else {
        row.kind = "pattern";
        row.pattern_id = plan.patterns[(k + d) % pattern_count].id;
      }
      rows.push_back(std::move(row));
    }
  }
  return {std::move(plan), std::move(rows)};
}

// The two months the output is measured on: 20 staff with 6 patterns, 60 staff with 10.
inline std::pair<db::plan::PlanInput, std::vector<db::Assignment>> roster_month(std::size_t staff) {
  return roster_month(staff, staff <= 20 ? 6 : 10);
}

}  // namespace roster_months
