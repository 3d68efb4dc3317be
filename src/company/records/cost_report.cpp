/*
 * Prices the month's work person by person and spreads each amount over the stores where it was
 * done. `costs` drives it: the month and the stores' PINs are checked first, then work blocks are
 * gathered, overlaps refused, overtime taken from the legal report, and each person priced.
 * `work_at_stores` supplies the minutes per store that `split_total` uses as weights, so each
 * split adds up to the person's total. `check_pins` stands alone as well, so that other operations
 * can ask for the same PINs.
 */
#include "company/records/cost_report.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "company/model/payload.hpp"
#include "company/model/storage.hpp"
#include "company/model/work.hpp"
#include "company/records/work_report.hpp"
#include "db/dates.hpp"
#include "db/store.hpp"
#include "util/numeric.hpp"

namespace company::work {

namespace {

// The PIN typed for a store; anything that is not a text is the empty PIN.
std::string pin_for(const util::json::Json& pins, std::int64_t store_id) {
  if (!pins.is_object()) return {};
  const auto it = pins.find(std::to_string(store_id));
  if (it == pins.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// Yen times minutes overflows 64 bits long before either does.
__extension__ typedef __int128 Wide;

// Division in C++ cuts toward zero, so a negative inexact quotient is lowered by one: -7 by 2
// gives -3 with remainder -1, and becomes -4. `split_total` needs the true floor so that
// remainders stay non-negative even for a negative total.
std::int64_t floor_div(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<std::int64_t>(q);
}

// Dates are kept as a set so that two blocks on one date count as one day.
struct AtStore {
  std::int64_t minutes = 0;
  std::set<std::string> dates;
};

// A person's work of the month per store, from his effective blocks; blocks of less than one
// minute count nowhere.
std::map<std::int64_t, AtStore> work_at_stores(const DayBlocks& days, std::int64_t person_id,
                                               std::string_view prefix) {
  // The map is ordered by person and then date; the empty text sorts before every date, so the
  // walk starts at the person's first entry and stops at the next person.
  std::map<std::int64_t, AtStore> out;
  for (auto it = days.lower_bound({person_id, std::string()}); it != days.end() && it->first.first == person_id;
       ++it) {
    if (!it->first.second.starts_with(prefix)) continue;
    for (const auto& b : it->second) {
      // A block from 540 to 1020 with a 60 minute break counts 420 minutes.
      const std::int64_t minutes = b.to_min - b.from_min - b.break_min;
      if (minutes < 1) continue;
      auto& at = out[b.store_id];
      at.minutes = util::sat_add(at.minutes, minutes);
      at.dates.insert(it->first.second);
    }
  }
  return out;
}

}  // namespace

// For 1000 yen over 300, 200 and 100 minutes the floors are 500, 333 and 166 with remainders 0,
// 200 and 400. One yen is left and goes to the third entry, giving 500, 333 and 167.
std::vector<std::int64_t> split_total(std::int64_t total, const std::vector<std::int64_t>& minutes) {
  std::vector<std::int64_t> shares(minutes.size(), 0);
  const Wide all = std::accumulate(minutes.begin(), minutes.end(), Wide{0});
  // Also keeps the divisions below from dividing by zero.
  if (all < 1) return shares;
  std::vector<Wide> remainders(minutes.size());
  Wide left = total;
  for (std::size_t i = 0; i < minutes.size(); ++i) {
    const Wide exact = static_cast<Wide>(total) * minutes[i];
    shares[i] = floor_div(exact, all);
    remainders[i] = exact - static_cast<Wide>(shares[i]) * all;
    left -= shares[i];
  }
  std::vector<std::size_t> order(minutes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Indices are sorted rather than shares, so each part stays at its store's position; the stable
  // sort is what favours the earlier entry on a tie.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
  // Fewer yen are left than there are stores, so one walk hands them all out.
  for (const std::size_t i : order) {
    if (left <= 0) break;
    ++shares[i];
    --left;
  }
  return shares;
}

// Stores are asked in document order, each through a database connection built from its branch. An
// unlocked store is passed before its PIN is looked at.
Result<void> check_pins(const Company& company, const util::json::Json& payload) {
  // Any JSON at all: a PIN that is not there or not a text is the empty PIN, never a wrong argument.
  auto pins = pick<util::json::Json>(payload, "pins");
  if (!pins) return util::fail(std::move(pins.error()));
  for (const auto& branch : company.stores) {
    auto conn = storage::materialize(branch);
    if (!conn) return util::fail(conn.error());
    auto store = db::conditions::get_store(*conn);
    if (!store) return util::fail(store.error());
    if (!store->cost_locked) continue;
    auto accepted = db::conditions::check_pin(*conn, pin_for(*pins, branch.id));
    if (!accepted) return util::fail(accepted.error());
    if (!*accepted) return util::fail(fmt::format(fmt::runtime(pin_refused), branch.name));
  }
  return {};
}

// The PINs come before any work is read, so a locked store's figures cannot show through a later
// error text or the reply.
Result<util::json::Json> costs(db::Connection&, const Company& company, const util::json::Json& payload,
                               std::int32_t year, std::uint32_t month) {
  if (year < 2000 || year > 2100 || month < 1 || month > 12) return util::fail(std::string(month_refused));
  if (auto opened = check_pins(company, payload); !opened) return util::fail(std::move(opened.error()));
  auto chosen = basis(payload);
  if (!chosen) return util::fail(std::move(chosen.error()));
  const bool actual = *chosen == "actual";
  const std::string prefix = month_prefix(year, month);
  auto policy = policies(company.stores);
  if (!policy) return util::fail(std::move(policy.error()));
  const SettingsMap settings = settings_of(*policy);
  const DayBlocks days = effective(company, actual);

  // Work counted twice would be paid twice: the month and both neighbours must be clean, since
  // the weeks at the month's edges reach into them.
  const db::YearMonth here{year, month};
  const db::YearMonth before = prev_month(here), after = next_month(here);
  const std::string window_from = db::month_range(before.year, before.month).first;
  const std::string window_to = db::month_range(after.year, after.month).second;
  // Dates are year-first text, so comparing strings compares dates. One date inside the window is
  // enough to refuse.
  for (const auto& overlap : overlaps(company.people, days)) {
    const bool inside = std::any_of(overlap.dates.begin(), overlap.dates.end(), [&](const std::string& date) {
      return date >= window_from && date <= window_to;
    });
    if (inside) return util::fail(fmt::format(fmt::runtime(cost_overlap_refused), overlap.message));
  }

  auto worked = records(company, days, settings, actual);
  const auto legal = report_legal(company.people, worked, settings, year, month);
  // Only now may the records shrink to the month: the legal report above needs the neighbouring
  // days for weeks that cross its edges, while pricing must see the month alone.
  std::erase_if(worked, [&](const db::cost::WorkRecord& r) { return !r.date.starts_with(prefix); });

  std::map<std::int64_t, StoreCost> stores;
  // Each store gets an entry up front, so one without work still appears in the reply with zeros.
  for (const auto& branch : company.stores) stores[branch.id].store_id = branch.id;

  const Policy fallback{};
  util::json::Json staff = util::json::Json::array();
  std::set<std::string> rates_unset;
  util::json::Json wages_unset = util::json::Json::array();
  std::int64_t total = 0;
  for (const auto& person : company.people) {
    const std::int64_t id = person.staff.id;
    // His home store prices all his work, wherever he did it.
    const auto home = policy->find(person.home_store_id);
    const Policy& rules = home != policy->end() ? home->second : fallback;
    // Stays at zero when the legal report has no line for the person.
    db::cost::MonthOvertime overtime{id, 0, 0, 0};
    const auto line = std::find_if(legal.month.begin(), legal.month.end(),
                                   [&](const ::legal::check::MonthLine& l) { return l.staff_id == id; });
    if (line != legal.month.end()) {
      overtime.overtime_min = line->overtime_min;
      overtime.holiday_min = line->holiday_work_min;
    }
    // Only overtime beyond the threshold counts here: with a threshold of 3600, 3700 minutes give
    // 100 and 3500 give 0.
    overtime.overtime_over_min =
        std::max<std::int64_t>(util::sat_sub(overtime.overtime_min, rules.settings.ot_over_threshold_min), 0);
    const db::cost::StaffCost priced = db::cost::summarize_staff(person.staff, worked, rules.rates, overtime);

    // Gaps in wages and rates are reported only for people who worked this month, since nobody
    // else's price depends on them.
    if (priced.days >= 1) {
      if (!person.staff.hourly_wage && !person.staff.monthly_wage) wages_unset.push_back(id);
      for (const auto& [kind, factor] : rules.rates) {
        // The negated comparison also catches a factor that is not a number.
        if (!factor || !(*factor > 0.0)) rates_unset.insert(kind);
      }
    }

    std::vector<std::int64_t> ids, minutes;
    std::vector<std::int64_t> dates;
    for (const auto& [store_id, at] : work_at_stores(days, id, prefix)) {
      // Work at a store not in the document gets no share; the whole total is then split over the
      // stores that remain.
      if (!stores.contains(store_id)) continue;
      ids.push_back(store_id);
      minutes.push_back(at.minutes);
      dates.push_back(static_cast<std::int64_t>(at.dates.size()));
    }
    const auto shares = split_total(priced.total, minutes);
    // Without minutes at a listed store there is nothing to split by, and the amount enters only
    // the person's line and the company total.
    if (std::accumulate(minutes.begin(), minutes.end(), std::int64_t{0}) >= 1) {
      for (std::size_t i = 0; i < ids.size(); ++i) {
        auto& store = stores[ids[i]];
        store.minutes = util::sat_add(store.minutes, minutes[i]);
        store.total = util::sat_add(store.total, shares[i]);
        store.staff.push_back({id, minutes[i], dates[i], shares[i]});
      }
    }
    total = util::sat_add(total, priced.total);
    staff.push_back(util::json::write(priced));
  }

  util::json::Json store_list = util::json::Json::array();
  // The map hands the stores out in ascending id.
  for (const auto& [store_id, store] : stores) store_list.push_back(util::json::write(store));

  util::json::Json reply = util::json::Json::object();
  reply["revision"] = company.revision;
  reply["basis"] = *chosen;
  reply["staff"] = std::move(staff);
  reply["stores"] = std::move(store_list);
  reply["total"] = total;
  reply["ratesUnset"] = rates_unset;
  reply["wagesUnset"] = std::move(wages_unset);
  return reply;
}

}  // namespace company::work
