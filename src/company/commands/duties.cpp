// The operations on duties, wishes, the month, the travel and policy settings, actual work and
// wages, and taking a change back.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "company/commands/dispatch.hpp"
#include "company/commands/operations.hpp"
#include "company/model/storage.hpp"
#include "company/model/work.hpp"
#include "company/records/cost_report.hpp"
#include "db/dates.hpp"
#include "db/time_bands.hpp"

namespace company::commands {

Duty* find_duty(Company& company, std::int64_t id) {
  for (auto& d : company.duties)
    if (d.id == id) return &d;
  return nullptr;
}

const Person* find_person(const Company& company, std::int64_t id) {
  for (const auto& p : company.people)
    if (p.staff.id == id) return &p;
  return nullptr;
}

Person* find_person(Company& company, std::int64_t id) {
  return const_cast<Person*>(find_person(std::as_const(company), id));
}

std::string Month::prefix() const { return db::date_str(year, month, 1).substr(0, 8); }

std::uint32_t Month::days() const { return db::days_in_month(year, month); }

Month Month::previous() const { return month == 1 ? Month{year - 1, 12} : Month{year, month - 1}; }

std::string carry_notice(std::int64_t failed) {
  return "同じ日付に写しました。条件に合わない勤務は" + std::to_string(failed) + "件見送りました。";
}

Result<void> editable_date(std::string_view date) {
  if (!db::scheduling::valid_date(date)) return refuse(date_refused);
  return {};
}

Result<void> undo(db::Connection& conn, Company& company, const Json& payload) {
  auto id = pick<std::int64_t>(payload, "id");
  if (!id) return util::fail(std::move(id.error()));
  auto body = conn.maybe_one<std::string>("SELECT body FROM company_history WHERE id=?1", *id);
  if (!body) return util::fail(std::move(body.error()));
  if (!*body) return refuse("その控えが見つかりません");
  auto earlier = company_from_json(**body);
  if (!earlier) return util::fail(std::move(earlier.error()));
  // Identifiers handed out since stay spent, so nothing restored later can meet a reused one.
  earlier->next_id = std::max(earlier->next_id, company.next_id);
  earlier->revision = company.revision;
  company = std::move(*earlier);
  return {};
}

Result<void> lock_month(Company& company, const Json& payload, Month month) {
  auto store_ids = pick<std::vector<std::int64_t>>(payload, "storeIds");
  if (!store_ids) return util::fail(std::move(store_ids.error()));
  auto locked = pick<bool>(payload, "locked");
  if (!locked) return util::fail(std::move(locked.error()));
  const std::string prefix = month.prefix();
  for (auto& d : company.duties)
    if (in(*store_ids, d.store_id) && d.date.starts_with(prefix)) d.locked = *locked;
  return {};
}

Result<void> delete_duty(Company& company, const Json& payload) {
  auto id = pick<std::int64_t>(payload, "id");
  if (!id) return util::fail(std::move(id.error()));
  const Duty* found = find_duty(company, *id);
  if (found == nullptr) return refuse(duty_unknown);
  if (auto r = editable_date(found->date); !r) return r;
  std::erase_if(company.duties, [&](const Duty& d) { return d.id == *id; });
  return {};
}

Result<void> wish(Company& company, const Json& payload) {
  auto sent = pick<db::DayWish>(payload, "wish");
  if (!sent) return util::fail(std::move(sent.error()));
  if (find_person(company, sent->staff_id) == nullptr) return refuse(person_unchosen);
  if (auto r = editable_date(sent->date); !r) return r;
  const std::string& kind = sent->kind;
  if (kind == "time") {
    const bool window = sent->from_min && sent->to_min && *sent->from_min >= 0 && *sent->from_min < *sent->to_min &&
                        *sent->to_min <= 1440;
    if (!window) return refuse("勤務できる時間を入力してください");
  } else if (kind != "clear" && kind != "must_rest" && kind != "prefer_rest") {
    return refuse("希望の種類を選んでください");
  }
  std::erase_if(company.wishes,
                [&](const db::DayWish& w) { return w.staff_id == sent->staff_id && w.date == sent->date; });
  if (kind != "clear") company.wishes.push_back(std::move(*sent));
  return {};
}

Result<void> planning_policy(Company& company, const Json& payload) {
  auto policy = pick<policy::PlanningPolicy>(payload, "policy");
  if (!policy) return util::fail(std::move(policy.error()));
  if (auto r = policy->validate(company); !r) return r;
  company.planning_policy = std::move(*policy);
  return {};
}

Result<void> actual(Company& company, const Json& payload) {
  auto day = pick<ActualDay>(payload, "day");
  if (!day) return util::fail(std::move(day.error()));
  if (auto r = editable_date(day->date); !r) return r;
  return work::set_actual(company, *day);
}

Result<void> clear_actual(Company& company, const Json& payload) {
  auto person_id = pick<std::int64_t>(payload, "personId");
  if (!person_id) return util::fail(std::move(person_id.error()));
  auto date = pick<std::string>(payload, "date");
  if (!date) return util::fail(std::move(date.error()));
  if (auto r = editable_date(*date); !r) return r;
  if (company.actual_days) {
    std::erase_if(*company.actual_days,
                  [&](const ActualDay& d) { return d.person_id == *person_id && d.date == *date; });
  }
  return {};
}

Result<void> wages(Company& company, const Json& payload) {
  if (auto r = work::check_pins(company, payload); !r) return r;
  auto person_id = pick<std::int64_t>(payload, "personId");
  if (!person_id) return util::fail(std::move(person_id.error()));
  Person* person = find_person(company, *person_id);
  if (person == nullptr) return refuse(person_unchosen);
  std::optional<std::int64_t> amounts[4];
  const char* keys[4] = {"hourlyWage", "monthlyWage", "commuteFee", "allowance"};
  for (int i = 0; i < 4; ++i) {
    auto amount = pick<std::optional<std::int64_t>>(payload, keys[i]);
    if (!amount) return util::fail(std::move(amount.error()));
    amounts[i] = *amount;
  }
  for (const auto& a : amounts)
    if (a && (*a < 0 || *a > 100'000'000)) return refuse("金額は0〜1億円の整数で入力してください");
  person->staff.hourly_wage = amounts[0];
  person->staff.monthly_wage = amounts[1];
  person->staff.commute_fee = amounts[2];
  person->staff.allowance = amounts[3];
  return storage::sync_person(company, *person_id);
}

}  // namespace company::commands
