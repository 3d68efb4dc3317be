/*
 * Checks dates and time ranges and reports the first broken rule as a Japanese message.
 * validate_week passes each day that is set to validate_ranges, which works on a sorted copy and
 * leaves the input as it was.
 */
#include "db/time_bands.hpp"

#include <algorithm>

#include "db/dates.hpp"

namespace db::scheduling {

namespace {

constexpr std::size_t kMaxBandsPerDay = 12;
constexpr std::int64_t kStepMinutes = 15;

// 540 to 1020 passes; a start of 550 fails, as 550 % 15 is 10. An end at midnight,
// minutes_per_day, is allowed.
bool band_ok(const TimeRange& r) {
  return r.start_min >= 0 && r.end_min <= minutes_per_day && r.start_min < r.end_min &&
         r.start_min % kStepMinutes == 0 && r.end_min % kStepMinutes == 0;
}

}  // namespace

bool valid_date(std::string_view text) { return parse_date(text).has_value(); }

Result<void> validate_ranges(const std::vector<TimeRange>& ranges) {
  if (ranges.size() > kMaxBandsPerDay) {
    return util::fail("1日に登録できる時間帯は12個までです");
  }
  // Stable, so that with equal starts the first failure reported is the one the user
  // entered first.
  std::vector<TimeRange> sorted = ranges;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TimeRange& a, const TimeRange& b) { return a.start_min < b.start_min; });
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (!band_ok(sorted[i])) {
      return util::fail(
          "時間は0:00〜24:00の15分刻みで、始まりより後に終わるようにしてください。"
          "日をまたぐ場合は翌曜日にも入力してください");
    }
    // Neighbours are enough, since the list is sorted and the earlier ranges have passed. Ranges
    // may touch: 720 may follow an end of 720, but 705 may not.
    if (i > 0 && sorted[i].start_min < sorted[i - 1].end_min) {
      return util::fail("時間帯が重なっています");
    }
  }
  return {};
}

Result<void> validate_week(const std::vector<std::optional<std::vector<TimeRange>>>& week) {
  // An empty week is accepted.
  if (!week.empty() && week.size() != 7) {
    return util::fail("曜日の設定を7日分そろえてください");
  }
  for (const auto& day : week) {
    if (!day) continue;
    if (auto checked = validate_ranges(*day); !checked) return checked;
  }
  return {};
}

}  // namespace db::scheduling
