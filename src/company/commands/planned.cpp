// The operations that check duties against the month's plans: copying last month, entering one
// duty, and the travel and early-shift settings (which need the stores' patterns).

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "company/commands/dispatch.hpp"
#include "company/commands/operations.hpp"
#include "company/model/storage.hpp"
#include "company/planning/checks.hpp"
#include "company/planning/make_duty.hpp"
#include "company/planning/plans.hpp"
#include "db/dates.hpp"

namespace company::commands {

namespace {

// A pattern id counts only within its own store, so the caller must pass that store's plan.
bool has_pattern(const db::plan::PlanInput& plan, std::int64_t pattern_id) {
  return std::any_of(plan.patterns.begin(), plan.patterns.end(),
                     [&](const db::conditions::Pattern& p) { return p.id == pattern_id; });
}

}  // namespace

// Copies the chosen stores' duties of the previous month to the same day numbers in the open one.
// The duties are gathered first because the loop below appends to `company.duties`, which could
// move the elements being walked.
Result<std::int64_t> carry(Company& company, const Json& payload, Month month) {
  auto store_ids = pick<std::vector<std::int64_t>>(payload, "storeIds");
  if (!store_ids) return util::fail(std::move(store_ids.error()));
  const std::string from = month.previous().prefix();
  const std::uint32_t last_day = month.days();
  std::vector<Duty> copies;
  for (const auto& d : company.duties)
    if (in(*store_ids, d.store_id) && d.date.starts_with(from)) copies.push_back(d);
  auto plans = planning::plans(company, month.year, month.month);
  if (!plans) return util::fail(std::move(plans.error()));

  // One checker serves the whole run and is told of each duty right after it is appended, so the
  // order of check, append and `appended` has to stay.
  planning::Checker checker(company, *plans);
  std::int64_t failed = 0;
  for (auto& copy : copies) {
    // The day begins at offset 8: "2024-01-31" yields "31". The `min` keeps `substr` from throwing
    // on a shorter text.
    const std::string_view digits = std::string_view(copy.date).substr(std::min<std::size_t>(8, copy.date.size()));
    std::uint32_t day = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), day);
    // The digits must be used up entirely: "08" reads as 8, while "3x" or an empty rest stops the
    // whole operation.
    if (ec != std::errc{} || end != digits.data() + digits.size() || digits.empty()) {
      return util::fail("invalid day number in date " + copy.date);
    }
    // A day the open month lacks is skipped and not counted as failed: the 31st has no counterpart
    // in a month of 30 days.
    if (day > last_day) continue;
    copy.date = db::date_str(month.year, month.month, day);
    // The copy is checked as a new, unlocked duty. It gets its real id only after passing, so
    // failed copies use up none.
    copy.id = 0;
    copy.locked = false;
    if (!checker.check(copy)) {
      ++failed;
      continue;
    }
    copy.id = company.next_id++;
    company.duties.push_back(std::move(copy));
    checker.appended();
  }
  return failed;
}

// Id 0 enters a new duty, any other id edits a stored one. The document is written only after
// `validate_duty` has accepted the final shape, so a refusal leaves it unchanged.
Result<void> duty(Company& company, const Json& payload, Month month) {
  auto sent = pick<Duty>(payload, "duty");
  if (!sent) return util::fail(std::move(sent.error()));
  Duty duty = std::move(*sent);
  if (auto r = editable_date(duty.date); !r) return r;
  if (!duty.date.starts_with(month.prefix())) return refuse(planning::date_refused);
  // Holds the duty as it was before the edit, both for the comparison below and to tell an edit
  // from a new entry at the end.
  std::optional<Duty> stored;
  if (duty.id != 0) {
    const Duty* found = find_duty(company, duty.id);
    if (found == nullptr) return refuse(duty_unknown);
    stored = *found;
  }
  auto plans = planning::plans(company, month.year, month.month);
  if (!plans) return util::fail(std::move(plans.error()));

  if (duty.pattern_id) {
    // A pattern duty is built anew when it is new or when its store, pattern, times or break
    // differ from the stored ones. Changing only the person or the date does not count, so the
    // duty then keeps its times.
    const bool reshape = !stored || stored->store_id != duty.store_id || stored->pattern_id != duty.pattern_id ||
                         stored->from_min != duty.from_min || stored->to_min != duty.to_min ||
                         stored->break_min != duty.break_min || stored->break_start_min != duty.break_start_min;
    if (reshape) {
      auto plan = plans->find(duty.store_id);
      if (plan == plans->end()) return refuse(storage::store_unknown);
      const auto& patterns = plan->second.patterns;
      auto pattern = std::find_if(patterns.begin(), patterns.end(),
                                  [&](const db::conditions::Pattern& p) { return p.id == *duty.pattern_id; });
      if (pattern == patterns.end()) return refuse("勤務パターンを選び直してください");
      const auto& days = plan->second.days;
      // `make_duty` takes the day as an index into the plan's days, so the date must be found
      // there first.
      auto day = std::find_if(days.begin(), days.end(), [&](const db::plan::PlanDay& d) { return d.date == duty.date; });
      if (day == days.end()) return refuse(date_refused);
      Duty shaped = planning::make_duty(company.early_patterns, plan->second, duty.store_id, duty.person_id,
                                        static_cast<std::size_t>(day - days.begin()), *pattern);
      // The rebuilt duty replaces the sent one whole; these three values come from the call and
      // would be lost without being copied over.
      shaped.id = duty.id;
      shaped.locked = duty.locked;
      shaped.late_task = duty.late_task;
      duty = std::move(shaped);
    } else {
      // A pattern duty is labelled by its pattern, never by whatever text the call carried.
      duty.label = stored->label;
    }
  } else {
    // Without a pattern the times stay as sent and are judged by the validation below; only the
    // label is fixed.
    duty.label = "個別";
  }
  if (auto r = planning::validate_duty(company, *plans, duty, stored ? std::optional(duty.id) : std::nullopt); !r) {
    return r;
  }
  if (stored) {
    *find_duty(company, duty.id) = std::move(duty);
  } else {
    duty.id = company.next_id++;
    company.duties.push_back(std::move(duty));
  }
  return {};
}

// Every check comes before the first assignment, so a refused call leaves travel times and early
// patterns as they were. Both lists replace the old ones completely, and an empty list clears
// them.
Result<void> rules(Company& company, const Json& payload, Month month) {
  auto default_minutes = pick<std::int64_t>(payload, "defaultTravelMinutes");
  if (!default_minutes) return util::fail(std::move(default_minutes.error()));
  auto travel = pick<std::vector<Travel>>(payload, "travel");
  if (!travel) return util::fail(std::move(travel.error()));
  auto early = pick<std::vector<EarlyPattern>>(payload, "earlyPatterns");
  if (!early) return util::fail(std::move(early.error()));
  if (*default_minutes < 0 || *default_minutes > 180) return refuse("移動時間は0〜180分で入力してください");

  const auto is_store = [&](std::int64_t id) {
    return std::any_of(company.stores.begin(), company.stores.end(), [&](const Branch& b) { return b.id == id; });
  };
  // Travel time has no direction, so each pair is stored with the smaller id first: 5→2 after 2→5
  // fails to insert and is refused. The insert stands last in the condition and runs only for
  // entries that are otherwise valid.
  std::set<std::pair<std::int64_t, std::int64_t>> pairs;
  for (const auto& t : *travel) {
    const bool sound = t.store_a != t.store_b && t.minutes >= 0 && t.minutes <= 180 && is_store(t.store_a) &&
                       is_store(t.store_b) &&
                       pairs.insert({std::min(t.store_a, t.store_b), std::max(t.store_a, t.store_b)}).second;
    if (!sound) return refuse("店舗間の移動時間の組み合わせを確認してください");
  }
  auto plans = planning::plans(company, month.year, month.month);
  if (!plans) return util::fail(std::move(plans.error()));
  // The pattern must exist in the plan of the very store the entry names; the same id in another
  // store does not count.
  for (const auto& e : *early) {
    auto plan = plans->find(e.store_id);
    if (plan == plans->end() || !has_pattern(plan->second, e.pattern_id))
      return refuse("早出として数える勤務パターンを選び直してください");
  }

  company.default_travel_minutes = *default_minutes;
  company.travel = std::move(*travel);
  company.early_patterns = std::move(*early);
  // Only from the open month on: what was worked before keeps the flag it was planned with.
  const std::string first = month.prefix() + "01";
  // The dates compare as text because year, month and day are in that order with fixed widths.
  // With May 2024 open, April duties are skipped and June ones updated. The flag is set or cleared
  // to match the new list, while duties without a pattern keep theirs.
  for (auto& d : company.duties) {
    if (d.date < first || !d.pattern_id) continue;
    d.early = std::any_of(company.early_patterns.begin(), company.early_patterns.end(), [&](const EarlyPattern& e) {
      return e.store_id == d.store_id && e.pattern_id == *d.pattern_id;
    });
  }
  return {};
}

}  // namespace company::commands
