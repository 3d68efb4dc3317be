/*
 * Turns a month's roster, or the hours really worked, into wage costs per staff member and in
 * total. `build_records` makes one record for each member and open day that has a known start and
 * end. `summarize` drops the records `payable` refuses, then has `summarize_staff` price the rest
 * per member, so the records must be built first. Overtime and holiday minutes are not derived
 * here: they arrive in `MonthOvertime` rows. Rates come from the legal settings through
 * `get_rates`, and one that is missing or not finite adds nothing to the pay.
 */
#include "db/cost.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "db/dates.hpp"
#include "db/legal_settings.hpp"
#include "util/numeric.hpp"

namespace db::cost {

namespace {


// The minutes two windows share. Disjoint windows give a negative difference, which the floor
// turns into 0.
std::int64_t overlap(std::int64_t start, std::int64_t end, std::int64_t from, std::int64_t to) {
  return std::max<std::int64_t>(0, util::sat_sub(std::min(end, to), std::max(start, from)));
}

// The band as it lies on the day before, the day itself and the day after, so that an early
// morning duty meets the previous night's band and a late one the next morning's.
std::int64_t night_minutes(std::int64_t start, std::int64_t end, std::int64_t night_from, std::int64_t night_to,
                           std::int64_t work_min) {
  // With a band of 1320 to 1740, a duty from 240 to 600 meets only the copy shifted back a day,
  // -120 to 300, and gets 60 night minutes.
  std::int64_t sum = 0;
  for (const std::int64_t shift : {-minutes_per_day, std::int64_t{0}, minutes_per_day}) {
    sum = util::sat_add(sum, overlap(start, end, util::sat_add(night_from, shift), util::sat_add(night_to, shift)));
  }
  // A break has no known position, so it is not taken out of the band. The cap only keeps night
  // minutes within the minutes worked: a duty of 1320 to 1740 with a 60 minute break has 420 in
  // that band but counts 360.
  return std::min(sum, work_min);
}

// An empty field means not known, which differs from 0: `build_records` skips a day whose start or
// end stays empty, while an empty break counts as 0.
struct Times {
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> end;
  std::optional<std::int64_t> brk;
};

using Key = std::pair<std::int64_t, std::string_view>;

// The first row of each (staff member, date), as the lists come; later duplicates are ignored.
template <class Row>
std::map<Key, const Row*> first_rows(const std::vector<Row>& rows) {
  // Keys view the rows' date text and values point at the rows, so the vector must outlive the map
  // and stay unchanged.
  std::map<Key, const Row*> out;
  for (const Row& row : rows) out.emplace(Key{row.staff_id, row.date}, &row);
  return out;
}

// No entry, another kind or a pattern that is not found gives empty times. A custom entry may give
// only one of start and end; an actual row can still supply the other.
Times planned_times(const plan::PlanInput& input, const Assignment* entry) {
  if (entry == nullptr) return {};
  if (entry->kind == "custom") return {entry->from_min, entry->to_min, entry->break_min.value_or(0)};
  if (entry->kind == "pattern" && entry->pattern_id) {
    if (const auto* pattern = input.find_pattern(*entry->pattern_id)) {
      return {pattern->start_min, pattern->end_min, pattern->break_min};
    }
  }
  return {};
}

// A rate that prices: present and a finite number. Infinity or NaN would turn every wage it
// touches into nonsense, so such a rate is treated as not set.
std::optional<double> usable_rate(const Rates& rates, std::string_view kind) {
  // The first entry of that name decides, even when its value is unusable; a later duplicate is
  // not tried.
  for (const auto& [name, value] : rates) {
    if (name != kind) continue;
    if (value && std::isfinite(*value)) return value;
    return std::nullopt;
  }
  return std::nullopt;
}

// The premium above the base pay: (factor − 1) × (h × (minutes / 60)), in this order.
std::int64_t premium(std::optional<double> rate, double hourly, std::int64_t minutes) {
  // The rate is a whole factor, so 1.25 at 1000 an hour for 90 minutes gives 0.25 × 1500 = 375. A
  // factor of 1 or less gives no premium and never a deduction.
  if (!rate || !(*rate > 1.0)) return 0;
  return util::round_half_away((*rate - 1.0) * (hourly * (static_cast<double>(minutes) / 60.0)));
}

// The input's staff come first, and their record wins over one with the same id in `all_staff`,
// which adds only ids not yet seen.
template <class Each>
void for_each_member(const plan::PlanInput& input, const std::vector<Staff>& all_staff, Each&& each) {
  std::set<std::int64_t> held;
  for (const plan::PlanStaff& member : input.staff) {
    held.insert(member.staff.id);
    each(member.staff);
  }
  for (const Staff& member : all_staff) {
    if (held.insert(member.id).second) each(member);
  }
}

}  // namespace

// Keeps the order of the rates and writes null for one that is unset or not finite, since JSON has
// no such numbers.
util::json::Json rates_json(const Rates& rates) {
  util::json::Json out = util::json::Json::array();
  for (const auto& [kind, value] : rates) {
    out.push_back(util::json::Json::array(
        {kind, value && std::isfinite(*value) ? util::json::Json(*value) : util::json::Json(nullptr)}));
  }
  return out;
}

// Any text other than exactly "actual" means the plan.
Basis basis_of(std::string_view text) { return text == "actual" ? Basis::actual : Basis::plan; }

// Records come out member by member, with days ascending within each.
std::vector<WorkRecord> build_records(const plan::PlanInput& input, const std::vector<Assignment>& assignments,
                                      const std::vector<ActualWork>& actual, std::int64_t night_from,
                                      std::int64_t night_to, Basis basis, const std::vector<Staff>& all_staff) {
  const auto planned = first_rows(assignments);
  const auto worked = first_rows(actual);
  std::vector<WorkRecord> out;

  for_each_member(input, all_staff, [&](const Staff& member) {
    for (std::size_t day = 0; day < input.days.size(); ++day) {
      const plan::PlanDay& plan_day = input.days[day];
      // A closed day gives no record, even if a roster entry or an actual row exists for it.
      if (!plan_day.open) continue;
      const Key key{member.id, plan_day.date};

      const auto entry = planned.find(key);
      Times times = planned_times(input, entry == planned.end() ? nullptr : entry->second);
      bool is_actual = false;
      if (basis == Basis::actual) {
        if (const auto found = worked.find(key); found != worked.end()) {
          const ActualWork& row = *found->second;
          // Each known actual value replaces the planned one on its own. With 540 to 1080 and a 60
          // minute break planned and only an end of 1140 recorded, the day becomes 540 to 1140
          // with the same break. Without an actual row the planned times stand and `is_actual`
          // stays false.
          if (row.start_min) times.start = row.start_min;
          if (row.end_min) times.end = row.end_min;
          if (row.break_min) times.brk = row.break_min;
          // An absence, or a day whose end nobody knows, is no day of work at all.
          if (!row.worked || !times.end) continue;
          is_actual = true;
        }
      }
      if (!times.start || !times.end) continue;

      const std::int64_t start = *times.start;
      const std::int64_t end = *times.end;
      const std::int64_t brk = times.brk.value_or(0);
      // Both floors keep minutes from going negative when the end lies before the start or the
      // break exceeds the span.
      const std::int64_t span = std::max<std::int64_t>(util::sat_sub(end, start), 0);
      const std::int64_t work_min = std::max<std::int64_t>(util::sat_sub(span, brk), 0);
      out.push_back(WorkRecord{
          .staff_id = member.id,
          .date = plan_day.date,
          .day = day,
          .worked = true,
          .start_min = start,
          .end_min = end,
          .break_min = brk,
          .work_min = work_min,
          .night_min = night_minutes(start, end, night_from, night_to, work_min),
          .is_actual = is_actual,
      });
    }
  });
  return out;
}

// Work really done is paid even to someone outside the input's staff; planned work only to members
// of it.
bool payable(const plan::PlanInput& input, const WorkRecord& record) {
  return record.is_actual || input.find_staff(record.staff_id) != nullptr;
}

// A failure to read the settings is passed on to the caller.
Result<Rates> get_rates(Connection& conn) {
  auto settings = legal::get(conn);
  if (!settings) return util::fail(std::move(settings.error()));
  const auto rate = [](double value) { return std::isfinite(value) ? std::optional(value) : std::nullopt; };
  return Rates{
      {std::string(rate_overtime), rate(settings->rate_overtime)},
      {std::string(rate_overtime_over), rate(settings->rate_overtime_over)},
      {std::string(rate_night), rate(settings->rate_night)},
      {std::string(rate_holiday), rate(settings->rate_holiday)},
  };
}

// Counts every record of the member as a day and does not ask `payable`, so the caller must filter
// the records first.
StaffCost summarize_staff(const Staff& member, const std::vector<WorkRecord>& records, const Rates& rates,
                          const MonthOvertime& overtime) {
  StaffCost c;
  c.staff_id = member.id;
  for (const WorkRecord& record : records) {
    if (record.staff_id != member.id) continue;
    ++c.days;
    c.work_min = util::sat_add(c.work_min, record.work_min);
    c.night_min = util::sat_add(c.night_min, record.night_min);
  }
  c.overtime_min = overtime.overtime_min;
  c.overtime_over_min = overtime.overtime_over_min;
  c.holiday_min = overtime.holiday_min;

  // Without an hourly wage the base and all premiums are 0, leaving only the fixed amounts.
  const double hourly = static_cast<double>(member.hourly_wage.value_or(0));
  c.base = util::round_half_away(static_cast<double>(c.work_min) / 60.0 * hourly);

  // Unlike the overtime and holiday factors, the night rate is itself the extra share: 0.25 at
  // 1000 an hour for 120 minutes adds 500.
  if (const auto night = usable_rate(rates, rate_night); night && *night > 0.0) {
    c.night_extra = util::round_half_away(*night * (static_cast<double>(c.night_min) / 60.0 * hourly));
  }

  // Only the premium is priced here: `base` already pays every worked minute once.
  const std::int64_t ot = overtime.overtime_min;
  // The minutes over the limit are part of the overtime, so they are split off to be priced once:
  // 4000 with 400 over gives 3600 at one rate and 400 at the other.
  const std::int64_t over = std::max<std::int64_t>(0, std::min(overtime.overtime_over_min, ot));
  c.overtime_extra = premium(usable_rate(rates, rate_overtime), hourly, util::sat_sub(ot, over));
  c.overtime_over_extra = premium(usable_rate(rates, rate_overtime_over), hourly, over);
  c.holiday_extra = premium(usable_rate(rates, rate_holiday), hourly, overtime.holiday_min);

  // A month without a day of work pays no fixed amounts: the member was not there.
  if (c.days > 0) {
    c.monthly = member.monthly_wage.value_or(0);
    c.commute = util::sat_mul(c.days, member.commute_fee.value_or(0));
    c.allowance = member.allowance.value_or(0);
  }

  // Each part is already a whole amount, so the total matches the parts as reported.
  for (const std::int64_t amount : {c.base, c.night_extra, c.overtime_extra, c.overtime_over_extra, c.holiday_extra,
                                    c.monthly, c.commute, c.allowance}) {
    c.total = util::sat_add(c.total, amount);
  }
  return c;
}

CostSummary summarize(const plan::PlanInput& input, const std::vector<WorkRecord>& records, const Rates& rates,
                      std::string_view basis, const std::vector<MonthOvertime>& overtime,
                      const std::vector<Staff>& all_staff) {
  CostSummary summary;
  summary.basis = std::string(basis);
  for (const std::string_view kind : {rate_overtime, rate_overtime_over, rate_night, rate_holiday}) {
    const auto rate = usable_rate(rates, kind);
    // A zero or negative rate is listed as unset too.
    if (!rate || !(*rate > 0.0)) summary.rates_unset.emplace_back(kind);
  }

  std::vector<WorkRecord> paid;
  std::set<std::int64_t> with_pay;
  for (const WorkRecord& record : records) {
    if (record.is_actual) ++summary.actual_days;
    if (!payable(input, record)) continue;
    paid.push_back(record);
    with_pay.insert(record.staff_id);
  }

  std::set<std::int64_t> held;
  for (const plan::PlanStaff& member : input.staff) held.insert(member.staff.id);

  for_each_member(input, all_staff, [&](const Staff& member) {
    // The input's members get a line even without any record; others only when they have a payable
    // one.
    if (!held.contains(member.id) && !with_pay.contains(member.id)) return;
    MonthOvertime entry{.staff_id = member.id};
    const auto found =
        std::find_if(overtime.begin(), overtime.end(), [&](const MonthOvertime& o) { return o.staff_id == member.id; });
    if (found != overtime.end()) entry = *found;
    // Takes `paid`, not `records`, because payability is not checked again.
    StaffCost cost = summarize_staff(member, paid, rates, entry);
    summary.total = util::sat_add(summary.total, cost.total);
    summary.staff.push_back(std::move(cost));
  });
  return summary;
}

}  // namespace db::cost
