#pragma once

// Actual work days in company mode: the checks of the records, storing and joining them, the
// format upgrade that brings them in from the stores' copies, and the day blocks that the work
// and cost reports share.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "company/model/document.hpp"
#include "db/cost.hpp"
#include "db/legal_settings.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace company::work {

inline constexpr std::string_view basis_refused = "予定か実績を選んでください";
inline constexpr std::string_view day_person_refused = "実績の職員・日付を確認してください";
inline constexpr std::string_view block_refused = "実績の勤務先・開始終了時刻・休憩を確認してください";
inline constexpr std::string_view actuals_missing = "勤務実績のデータがありません";
inline constexpr std::string_view duplicate_day = "同じ職員・日付の実績が重複しています";
inline constexpr std::string_view too_much = "１日の実績は100勤務まで、メモは2000文字以内で入力してください";
inline constexpr std::string_view reload_actuals = "勤務実績を読み直してください";
inline constexpr std::string_view actuals_unreadable = "勤務実績のデータを読み込めません。控えから戻してください";
inline constexpr std::string_view newer_format = "このデータは新しい版で開いてください";
inline constexpr std::string_view legacy_month_refused = "以前の実績の日付を確認してください";
inline constexpr std::string_view legacy_person_missing = "以前の実績に対応する職員が見つかりません";
inline constexpr std::string_view legacy_start_missing = "以前の実績に開始時刻がありません";
inline constexpr std::string_view legacy_end_missing = "以前の実績に終了時刻がありません";
inline constexpr std::string_view month_refused = "その年月は開けません。「前の月」「次の月」で移動してください。";

// Blocks per (person id, date), by person id and then date text.
using DayBlocks = std::map<std::pair<std::int64_t, std::string>, std::vector<WorkBlock>>;

// Two of a person's blocks that share time.
struct Overlap {
  std::int64_t person_id = 0;
  std::array<std::string, 2> dates;
  std::string message;

  friend bool operator==(const Overlap&, const Overlap&) = default;
};

// The payload's "basis": "plan" or "actual".
[[nodiscard]] Result<std::string> basis(const util::json::Json& payload);

// The duties as blocks, each day's in duty order.
[[nodiscard]] DayBlocks planned(const std::vector<Duty>& duties);

// The plan, with each recorded day in place of its planned one when `actual`; every day's
// blocks by start, then store.
[[nodiscard]] DayBlocks effective(const Company& company, bool actual);

// Every pair of a person's blocks that share time, across midnight and dates included; blocks
// that only touch do not overlap. By person, then by the earlier block.
[[nodiscard]] std::vector<Overlap> overlaps(const std::vector<Person>& people, const DayBlocks& days);

// One work record per person and day with work, priced by the night band of the person's home
// store (`settings` holds every store).
[[nodiscard]] std::vector<db::cost::WorkRecord> records(const Company& company, const DayBlocks& days,
                                                    const std::map<std::int64_t, db::legal::LegalSettings>& settings,
                                                    bool actual);

// A known person and a real date; every block at a known store with sound times and break.
[[nodiscard]] Result<void> validate_day(const Company& company, const ActualDay& day);

// The document's list: present, one record per person and date, each record sound.
[[nodiscard]] Result<void> validate_actuals(const Company& company);

// Stores the record in place of the person's record of that date, after its checks: sound,
// within the size limits, and overlapping no other recorded day of the person.
[[nodiscard]] Result<void> set_actual(Company& company, const ActualDay& day);

// Gives the kept person, for every date either person recorded, one record holding both
// people's effective blocks of that date and their notes. Call before the duties move.
void merge(Company& company, std::int64_t kept, std::int64_t removed);

// Brings a format-1 document to format 2 in memory: the actual work rows of every store copy
// become records per person and date, each starting from the person's planned blocks of that
// date, with the stores that recorded the day replaced by what they recorded. A format-2
// document only needs its list present; any other format is refused. A legacy row that cannot
// be converted refuses the whole upgrade; its store, staff member and date go to the standard
// error stream, since the sentence names none of them.
[[nodiscard]] Result<void> upgrade(Company& company);

}  // namespace company::work
