/*
 * Turns the company document into one month's JSON reply in a single pass. `report` refuses a bad
 * month or basis first, then loads the stores' policies, gets the effective blocks of all dates
 * and turns them into work records, which `report_legal` cuts to a window around the month for
 * each person. Rows come from the planned blocks, the effective blocks and the recorded days,
 * matched by person and date. Dates stay text throughout, so the prefix from `month_prefix`
 * decides what belongs to the month.
 */
#include "company/records/work_report.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "company/model/storage.hpp"
#include "company/model/work.hpp"
#include "db/dates.hpp"
#include "legal/totals.hpp"

namespace company::work {

namespace {

bool in_month(const std::string& date, std::string_view prefix) { return date.starts_with(prefix); }

}  // namespace

// Takes the first day's text and drops its two day digits: "2025-04-01" becomes "2025-04-", hyphen
// kept.
std::string month_prefix(std::int32_t year, std::uint32_t month) {
  std::string first = db::date_str(year, month, 1);
  first.resize(first.size() - 2);
  return first;
}

Result<Policies> policies(const std::vector<Branch>& stores) {
  Policies out;
  for (const auto& branch : stores) {
    auto conn = storage::materialize(branch);
    if (!conn) return util::fail(conn.error());
    auto settings = db::legal::get(*conn);
    if (!settings) return util::fail(settings.error());
    auto rates = db::cost::get_rates(*conn);
    if (!rates) return util::fail(rates.error());
    // Should two branches share an id, the later one's policy replaces the earlier.
    out.insert_or_assign(branch.id, Policy{std::move(*settings), std::move(*rates)});
  }
  return out;
}

SettingsMap settings_of(const Policies& policies) {
  SettingsMap out;
  for (const auto& [id, policy] : policies) out.emplace(id, policy.settings);
  return out;
}

::legal::check::LegalReport report_legal(const std::vector<Person>& people,
                                         const std::vector<db::cost::WorkRecord>& records, const SettingsMap& settings,
                                         std::int32_t year, std::uint32_t month) {
  ::legal::check::LegalReport joined;
  // A month outside 1..12 gives an empty report before any month arithmetic runs; the year is not
  // checked here.
  if (month < 1 || month > 12) return joined;
  const std::string prefix = month_prefix(year, month);
  const db::YearMonth target{year, month};
  const db::YearMonth last = next_month(target);
  for (const auto& person : people) {
    const auto home = settings.find(person.home_store_id);
    // A person whose home store is not in the map is checked with default-constructed settings
    // instead of being left out.
    const db::legal::LegalSettings rules = home != settings.end() ? home->second : db::legal::LegalSettings{};

    // The single store's reach back, but never less than the month before: a week that begins
    // in it still counts towards this month's weekly limit.
    const std::int64_t back = std::max<std::int64_t>(::legal::check::months_back(month, rules), 1);
    db::YearMonth first = target;
    // Steps one month at a time so that the year turns over: three steps back from February 2025
    // end at November 2024.
    for (std::int64_t i = 0; i < back; ++i) first = db::prev_month(first);
    const std::string from_text = db::month_range(first.year, first.month).first;
    const std::string to_text = db::month_range(last.year, last.month).second;
    const auto range = ::legal::totals::Range::of_months(first.year, first.month, last.year, last.month);

    ::legal::check::LegalCheckInput input;
    std::vector<db::cost::WorkRecord> his;
    // Text comparison orders these dates correctly because year, month and day have fixed widths.
    // For April 2025 and one month back, the window is "2025-03-01" to "2025-05-31", both
    // included.
    for (const auto& r : records) {
      if (r.staff_id != person.staff.id || r.date < from_text || r.date > to_text) continue;
      // A record of the month goes into both lists: `input.records` holds the month alone, `his`
      // the whole window from which the day works are built.
      if (in_month(r.date, prefix)) input.records.push_back(r);
      his.push_back(r);
    }
    input.staff = {person.staff};
    input.day_works = ::legal::totals::to_day_works(his, rules);
    for (auto& total : ::legal::totals::months(input.day_works, rules, range.from, range.to)) {
      // The target month's total stays out of `previous_months`; its records already reach the
      // check through `input.records`.
      if (total.year == year && total.month == month) continue;
      input.previous_months.push_back(std::move(total));
    }
    input.from = range.from;
    input.to = range.to;
    input.year = year;
    input.month = month;

    // One run per person, because the rules depend on the home store and can differ from one
    // person to the next.
    auto mine = ::legal::check::run(input, rules);
    joined.findings.insert(joined.findings.end(), std::make_move_iterator(mine.findings.begin()),
                           std::make_move_iterator(mine.findings.end()));
    joined.month.insert(joined.month.end(), mine.month.begin(), mine.month.end());
    joined.avg_detail.insert(joined.avg_detail.end(), std::make_move_iterator(mine.avg_detail.begin()),
                             std::make_move_iterator(mine.avg_detail.end()));
    // The two flags are sticky: one person's result sets them for the joined report, and later
    // people cannot reset them.
    joined.flex_skipped = joined.flex_skipped || mine.flex_skipped;
    joined.no36 = joined.no36 || mine.no36;
  }
  return joined;
}

Result<util::json::Json> report(db::Connection&, const Company& company, const util::json::Json& payload,
                                std::int32_t year, std::uint32_t month) {
  if (year < 2000 || year > 2100 || month < 1 || month > 12) return util::fail(std::string(month_refused));
  auto chosen = basis(payload);
  if (!chosen) return util::fail(std::move(chosen.error()));
  const bool actual = *chosen == "actual";
  auto policy = policies(company.stores);
  if (!policy) return util::fail(std::move(policy.error()));
  const SettingsMap settings = settings_of(*policy);

  // Every date of the document, once: the labour-law report reads the months around this one.
  const DayBlocks days = effective(company, actual);
  // Not narrowed to the month here, since `report_legal` needs the neighbouring months too.
  const auto worked = records(company, days, settings, actual);
  const std::string prefix = month_prefix(year, month);

  util::json::Json warnings = util::json::Json::array();
  for (const auto& overlap : overlaps(company.people, days)) {
    // Either date is enough, so an overlap between 2025-03-31 and 2025-04-01 shows up in both
    // months' reports.
    if (in_month(overlap.dates[0], prefix) || in_month(overlap.dates[1], prefix)) warnings.push_back(overlap.message);
  }

  const DayBlocks plan = planned(company.duties);
  // The set merges keys found in several sources and fixes the row order: person id, then date. A
  // recorded day without any blocks still gets its row.
  std::set<std::pair<std::int64_t, std::string>> keys;
  for (const auto& [key, blocks] : plan) keys.insert(key);
  for (const auto& [key, blocks] : days) keys.insert(key);
  // A named empty list, so that `recorded` can refer to it when the document has no actual days.
  const std::vector<ActualDay> none;
  const auto& recorded = company.actual_days ? *company.actual_days : none;
  for (const auto& day : recorded) keys.emplace(day.person_id, day.date);

  util::json::Json rows = util::json::Json::array();
  for (const auto& key : keys) {
    if (!in_month(key.second, prefix)) continue;
    WorkDay row{key.first, key.second, {}, {}, false, std::nullopt, {}};
    if (const auto it = plan.find(key); it != plan.end()) row.planned = it->second;
    if (const auto it = days.find(key); it != days.end()) row.blocks = it->second;
    // The first entry for the person and date wins if there are several.
    const auto found = std::find_if(recorded.begin(), recorded.end(), [&](const ActualDay& d) {
      return d.person_id == key.first && d.date == key.second;
    });
    if (found != recorded.end()) {
      row.recorded = true;
      row.actual = *found;
      row.note = found->note;
    }
    rows.push_back(util::json::write(row));
  }

  // Counts recorded entries rather than rows, and does so on either basis.
  const auto counted = std::count_if(recorded.begin(), recorded.end(),
                                     [&](const ActualDay& d) { return in_month(d.date, prefix); });

  util::json::Json reply = util::json::Json::object();
  reply["revision"] = company.revision;
  reply["basis"] = *chosen;
  reply["days"] = std::move(rows);
  reply["legal"] = util::json::write(report_legal(company.people, worked, settings, year, month));
  reply["warnings"] = std::move(warnings);
  reply["actualDays"] = static_cast<std::int64_t>(counted);
  return reply;
}

}  // namespace company::work
