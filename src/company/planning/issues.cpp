/*
 * Collects a month's findings in three passes: duties the checker refuses, staffing gaps per store
 * and open day, and late duties whose tasks nobody holds. One Checker, built from the company and
 * the plans, judges both the existing duties and the trial duties that explain a gap. For a short
 * band, Reasons builds a duty for each member and overlapping pattern, has it checked and quotes
 * the refusals. The company and plans are only read, so verdicts and duty pointers stay valid for
 * the whole call.
 */
#include "company/planning/issues.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "company/planning/checks.hpp"
#include "company/planning/late_tasks.hpp"
#include "company/planning/make_duty.hpp"
#include "company/planning/plans.hpp"

namespace company::planning {

namespace {

// Used when no refusal turned up: no pattern of a member touches the band, or the checker accepted
// each candidate that does.
constexpr std::string_view no_reason = "勤務可能な職員・役割・勤務パターンを確認してください";
constexpr std::size_t reasons_shown = 3;

// Person and duty stay null because the finding belongs to the store day as a whole.
Issue day_issue(std::string_view kind, std::string message, const std::string& date, std::int64_t store_id) {
  return Issue{std::string(kind), std::move(message), date, std::nullopt, store_id, std::nullopt};
}

// "（ホール 1人、キッチン 2人）" for the roles a row lacks; a role the plan does not know is
// left out rather than shown by its bare id.
std::string role_text(const db::plan::PlanInput& plan, const db::staffing::StaffingRow& row) {
  // Stays empty when no known role is short, and then the brackets are dropped too. Need 3 and
  // have 1 gives "2人".
  std::string joined;
  for (const auto& count : row.roles) {
    if (count.need <= count.have) continue;
    const db::Role* role = nullptr;
    for (const auto& r : plan.roles)
      if (r.id == count.role_id) role = &r;
    if (role == nullptr) continue;
    if (!joined.empty()) joined += "、";
    joined += fmt::format("{} {}人", role->name, count.need - count.have);
  }
  return joined.empty() ? joined : "（" + joined + "）";
}

// Why nobody could be placed in a band: the refusals of the duties each member would get from
// each pattern that touches the band. The same candidate serves every band of the day, so its
// verdict is worked out once.
class Reasons {
 public:
  Reasons(const Company& company, const Checker& checker, const db::plan::PlanInput& plan, std::int64_t store_id,
          std::size_t day)
      : company_(company),
        checker_(checker),
        plan_(plan),
        store_id_(store_id),
        day_(day),
        verdicts_(plan.staff.size() * plan.patterns.size()) {}

  std::string for_band(std::int64_t start_min, std::int64_t end_min) {
    std::set<std::string> found;  // std::string orders by unsigned bytes: UTF-8 byte order
    for (std::size_t s = 0; s < plan_.staff.size(); ++s) {
      for (std::size_t p = 0; p < plan_.patterns.size(); ++p) {
        const auto& pattern = plan_.patterns[p];
        // Touching ends do not overlap: a pattern of 540 to 780 is skipped for a band starting at
        // 780, but counts for one starting at 779.
        if (pattern.start_min >= end_min || pattern.end_min <= start_min) continue;
        // The set merges equal refusals, so a reason shared by many members appears once.
        if (const auto& refusal = verdict(s, p)) found.insert(*refusal);
      }
    }
    if (found.empty()) return std::string(no_reason);
    std::string text;
    std::size_t taken = 0;
    for (const auto& reason : found) {
      // With five distinct reasons the first three in byte order are shown; the fourth turn ends
      // the loop.
      if (taken++ == reasons_shown) break;
      if (!text.empty()) text += "／";
      text += reason;
    }
    return text;
  }

 private:
  const std::optional<std::string>& verdict(std::size_t s, std::size_t p) {
    // One row of slots per member: with 4 patterns, member 2 and pattern 1 use slot 2 * 4 + 1 = 9.
    auto& slot = verdicts_[s * plan_.patterns.size() + p];
    if (!slot) {
      const Duty candidate =
          make_duty(company_.early_patterns, plan_, store_id_, plan_.staff[s].staff.id, day_, plan_.patterns[p]);
      auto checked = checker_.check(candidate);
      slot.emplace(checked ? std::nullopt : std::optional<std::string>(std::move(checked.error())));
    }
    return *slot;
  }

  // Held by reference, so the company, checker and plan must outlive this object, and must not
  // change while verdicts are cached.
  const Company& company_;
  const Checker& checker_;
  const db::plan::PlanInput& plan_;
  std::int64_t store_id_;
  std::size_t day_;
  // The outer optional is empty until the pair is checked; an empty inner one means the checker
  // accepted it. Merging the two would recheck accepted candidates for every band.
  std::vector<std::optional<std::optional<std::string>>> verdicts_;
};

}  // namespace

std::string band_time(std::int64_t minute) {
  // 545 gives "9:05"; 1500 is past midnight, so 25 - 24 gives "翌1:00".
  if (minute < 1440) return fmt::format("{}:{:02}", minute / 60, minute % 60);
  return fmt::format("翌{}:{:02}", minute / 60 - 24, minute % 60);
}

std::vector<Issue> issues(const Company& company, const Plans& plans, std::int32_t year, std::uint32_t month) {
  std::vector<Issue> out;
  const Checker checker(company, plans);
  // Zero padding matches the text of the dates, and the closing "-" ends the month: March 2025
  // gives "2025-03-".
  const std::string prefix = fmt::format("{:04}-{:02}-", year, month);
  const auto in_month = [&](const std::string& date) { return date.starts_with(prefix); };

  for (const auto& duty : company.duties) {
    if (!in_month(duty.date)) continue;
    auto checked = checker.check(duty, duty.id);
    if (checked) continue;
    out.push_back(Issue{std::string(issue_constraint), std::move(checked.error()), duty.date, duty.person_id,
                        duty.store_id, duty.id});
  }

  for (const auto& [store_id, plan] : plans) {
    DayReporter reporter(plan, store_id);
    for (std::size_t day = 0; day < plan.days.size(); ++day) {
      const auto& plan_day = plan.days[day];
      if (!plan_day.open) continue;
      const auto report = reporter.report(company.duties, day);
      // Made at the first short row and shared by the day's later rows, so a day without short
      // rows runs no trial checks.
      std::optional<Reasons> reasons;
      for (const auto& row : report.rows) {
        if (row.missing <= 0) continue;
        if (!reasons) reasons.emplace(company, checker, plan, store_id, day);
        out.push_back(
            day_issue(issue_shortage,
                      fmt::format("{}〜{}：{}人不足{}。{}", band_time(row.start_min), band_time(row.end_min),
                                  row.missing, role_text(plan, row), reasons->for_band(row.start_min, row.end_min)),
                      plan_day.date, store_id));
      }
      // Group shortfalls get a finding of their own. The report folds them into its day total, but
      // only its rows are read above, so nothing is listed twice.
      const auto group_missing = coverage_group_missing(company.duties, plan, store_id, day);
      if (group_missing > 0) {
        out.push_back(day_issue(issue_shortage,
                                fmt::format("最低配置の役割グループが{}人不足しています", group_missing), plan_day.date,
                                store_id));
      }
    }
  }

  const auto& policy = company.planning_policy;
  // Unless the policy hands out late tasks, a missing one is no finding.
  if (!policy.enabled || !policy.assign_late_tasks) return out;
  // The month's late duties by store and date, found in one walk over the duties.
  std::map<std::pair<std::int64_t, std::string>, std::vector<const Duty*>> late;
  for (const auto& duty : company.duties)
    if (in_month(duty.date) && is_late_duty(policy, duty)) late[{duty.store_id, duty.date}].push_back(&duty);
  for (const auto& [store_id, plan] : plans) {
    for (const auto& plan_day : plan.days) {
      // A day without late duties has no entry and so yields no finding; one whose late duties
      // carry neither task yields two.
      const auto found = late.find({store_id, plan_day.date});
      if (found == late.end()) continue;
      const auto covered = [&](std::string_view task) {
        for (const Duty* d : found->second)
          if (d->late_task == task) return true;
        return false;
      };
      for (const auto& [task, shown] : {std::pair{"cleaning", "清掃係"}, std::pair{"closing", "レジ締め係"}}) {
        if (!covered(task)) {
          out.push_back(
              day_issue(issue_constraint, fmt::format("遅番の{}が未割当です", shown), plan_day.date, store_id));
        }
      }
    }
  }
  return out;
}

}  // namespace company::planning
