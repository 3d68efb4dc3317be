#pragma once

// Whether one duty may stand: on its own (its times, its store's day, its person's conditions)
// and against every other duty of the document, the person's month limits and the planning
// policy. Every caller (manual entry, carrying a month over, generation, the issue list) asks
// the same questions and shows the same sentence, which names the first rule broken.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "company/model/document.hpp"
#include "company/planning/plans.hpp"
#include "db/constraints.hpp"
#include "util/result.hpp"

namespace company::planning {

inline constexpr std::string_view times_refused = "勤務と休憩の時刻を確認してください";
inline constexpr std::string_view store_refused = "勤務先を選んでください";
inline constexpr std::string_view date_refused = "開いている月の日付を選んでください";
inline constexpr std::string_view closed_refused = "この店舗は休業日です";
inline constexpr std::string_view person_refused = "職員を選んでください";
inline constexpr std::string_view unconfirmed_refused = "職員の勤務できる曜日・時間を確認して保存してください";
inline constexpr std::string_view not_member_refused = "この職員は、この店舗への勤務を許可されていません";
inline constexpr std::string_view inactive_refused = "在籍中の職員だけを配置できます";
inline constexpr std::string_view not_started_refused = "この日は、この職員の「働きはじめた日」より前です";
inline constexpr std::string_view unavailable_refused = "勤務できる曜日・時間、希望休の条件に合いません";
inline constexpr std::string_view overlap_refused = "同じ職員の勤務時間が重なっています";
inline constexpr std::string_view rest_refused = "勤務後に休む期間と重なっています";
inline constexpr std::string_view travel_refused = "店舗間の移動時間が足りません";
inline constexpr std::string_view pair_refused = "同時勤務を避ける職員の組み合わせです";
inline constexpr std::string_view month_minutes_refused = "全店舗を合計した月間勤務時間の上限を超えます";
inline constexpr std::string_view month_early_refused = "全店舗を合計した月間早出回数の上限を超えます";
inline constexpr std::string_view consecutive_refused = "全店舗を合計した連続勤務日数の上限を超えます";
inline constexpr std::string_view block_rest_refused = "1月1日起点の7日間に必要な休日が足りません";
inline constexpr std::string_view late_task_refused = "遅番の担当資格と勤務パターンを確認してください";

// The duty alone: sound times, a store with a plan, a day of the open month on which the store
// works, a known person with confirmed conditions who is an active member of the store and may
// work that span that day. Nothing or the first rule's sentence.
[[nodiscard]] Result<void> basic(const std::vector<Person>& people, const Plans& plans, const Duty& duty);

// `basic`, then the duty against the document's other duties (the one with `leave_out`'s id
// takes no part: the duty being replaced, or the checked one itself), the person's month limits,
// consecutive days, rest days per 7-day block and the late task. The first duty in document
// order that collides decides the sentence. Builds a `Checker` for the one question: a loop
// should keep one `Checker` instead.
[[nodiscard]] Result<void> validate_duty(const Company& company, const Plans& plans, const Duty& duty,
                                         std::optional<std::int64_t> leave_out);

// The same two checks with the document indexed once (duties by person, each duty's place on
// the time line, people, plan days and members, wishes, pairs and travel), so that a question
// costs about as much as the person's own duties. Keeps references to `company` and `plans`,
// which must outlive it. The document may change only at the end of its duty list, and each
// change must be told right after it is made (`appended` / `removed_last`); anything else
// (a duty edited in place, a person changed) needs a new `Checker`. Every answer equals the
// free function's on the document as it stands.
class Checker {
 public:
  Checker(const Company& company, const Plans& plans);

  [[nodiscard]] Result<void> basic(const Duty& duty) const;
  [[nodiscard]] Result<void> check(const Duty& duty, std::optional<std::int64_t> leave_out = std::nullopt) const;

  // Whether a duty of `changed` at store `store_id`, appended or removed, can change `check`'s
  // answer for a duty of `person` at the same store: only his own duties and those of his
  // partners in the store's pairs take part in that answer.
  [[nodiscard]] bool touches(std::int64_t changed, std::int64_t store_id, std::int64_t person) const;

  // `company.duties` has just grown by one duty at its end.
  void appended();
  // `company.duties` has just lost its last duty.
  void removed_last();

  // Where a duty lies on the time line (minutes since 1970-01-01), and what the month rules
  // count of it. Public only so that the index can be a plain vector of them.
  struct Placed {
    std::int64_t person = 0;
    bool early = false;
    std::int64_t day = 0;         // day number of the date
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t rest_until = 0;
    std::int64_t minutes = 0;     // work minutes
    std::string month;            // the date's first seven characters
  };

 private:
  struct PlanIndex {
    const db::plan::PlanInput* plan = nullptr;
    std::unordered_map<std::string_view, std::size_t> days;  // date → first day index
    std::unordered_map<std::int64_t, std::size_t> members;   // person id → first staff position
    // person id → (partner person id, sameDay) of every pair that names him, in pair order
    std::unordered_map<std::int64_t, std::vector<std::pair<std::int64_t, bool>>> partners;
    std::optional<db::constraints::Constraints> constraints;     // indexed wishes and hours
  };

  [[nodiscard]] std::int64_t travel_minutes(std::int64_t a, std::int64_t b) const;
  void index_duty(std::size_t position);

  const Company& company_;
  const Plans& plans_;
  std::unordered_map<std::int64_t, std::size_t> people_;  // person id → first position
  std::map<std::int64_t, PlanIndex> stores_;
  std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> travel_;  // (smaller, larger) → first entry
  std::vector<Placed> placed_;                                            // per duty of the document
  std::unordered_map<std::int64_t, std::vector<std::size_t>> by_person_;  // ascending duty positions
  // person id → day number → duties that day; feeds the consecutive-day and block rules
  std::unordered_map<std::int64_t, std::unordered_map<std::int64_t, std::int64_t>> days_;
  // person id → month → (work minutes, early duties)
  std::unordered_map<std::int64_t, std::unordered_map<std::string, std::pair<std::int64_t, std::int64_t>>> months_;
};

}  // namespace company::planning
