/*
 * Runs one named settings method on one store of the company document. The outer config reads
 * store id, method and arguments, opens that branch as a database and calls the inner config,
 * which looks the method up in a table and hands it a Call. After a writing method the database is
 * captured back into the branch; on any failure the document stays as it was, since methods change
 * only the copy. People, memberships, duties and wishes are read from the document, patterns,
 * roles, needs and rules from the store, and several methods have to bring the two together.
 */
#include "company/commands/config.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "company/commands/dispatch.hpp"
#include "company/model/payload.hpp"
#include "company/model/storage.hpp"
#include "company/planning/plans.hpp"
#include "db/coverage.hpp"
#include "db/legal_settings.hpp"
#include "db/needs.hpp"
#include "db/patterns.hpp"
#include "db/role_usage.hpp"
#include "db/scheduling.hpp"
#include "db/staff.hpp"
#include "db/store.hpp"
#include "db/time_bands.hpp"
#include "util/text.hpp"

namespace company::commands {

namespace {

// Each sentence is the whole error text of a refusal. Where a method makes several checks under
// one sentence, the answer does not tell which of them failed.
constexpr std::string_view store_name_missing = "店舗名を入力してください";
constexpr std::string_view pattern_shape = "勤務パターンの名前・時刻・休憩を確認してください";
constexpr std::string_view pattern_on_duty = "勤務に使っているパターンは削除できません。名前や時間を編集してください";
constexpr std::string_view role_name_missing = "役割名を入力してください";
constexpr std::string_view role_held = "職員に設定している役割は削除できません";
constexpr std::string_view calendar_refused = "日付と営業区分を確認してください";
constexpr std::string_view pair_not_local = "この組み合わせは、元からこの店舗に登録されている職員を選んでください";
constexpr std::string_view group_refused = "最低配置の名前と人数を確認してください";
constexpr std::string_view pin_refused = "暗証番号は4〜200文字で入力してください";
constexpr std::string_view legal_key_unknown = "働き方の設定項目を確認してください";
constexpr std::string_view legal_not_number = "働き方の設定は数値で入力してください";
constexpr std::string_view legal_out_of_range = "働き方の設定値を確認してください";
constexpr std::string_view legal_not_whole = "時間・回数の設定は整数で入力してください";
constexpr std::string_view legal_choice = "働き方の選択肢を確認してください";
constexpr std::string_view legal_weekday = "曜日を確認してください";
constexpr std::string_view legal_month = "集計する月を確認してください";
constexpr std::string_view legal_rate = "割増率を確認してください";
constexpr std::string_view night_band = "夜の勤務とみなす時間を確認してください";

// The screens bound counts and a coverage group's head counts here; far above any shop.
constexpr std::int64_t most_people = 300;
constexpr std::size_t pin_min_bytes = 4;
constexpr std::size_t pin_max_bytes = 200;
// Upper limit for every labour-law setting; rates are held to the much lower limit below as well.
constexpr double largest_setting = 10'000'000;
constexpr double largest_rate = 10;

// A refusal as a method's result: the operations' `refuse` answers with no value.
Result<Json> refuse_json(std::string_view sentence) { return util::fail(std::string(sentence)); }


// A store function's result as the method's value: null for nothing, the record's JSON form.
template <class T>
Result<Json> value(Result<T>&& result) {
  if (!result) return util::fail(std::move(result.error()));
  // A Result<void> has nothing to dereference, so the choice is made at compile time and the other
  // branch is not instantiated for it.
  if constexpr (std::is_void_v<T>) {
    return Json(nullptr);
  } else {
    return json(*result);
  }
}

// What every method may look at besides its own arguments.
struct Call {
  // A Call holds references and is made for a single method call, so it must not be kept. The
  // company is const: a method can change the store only, and the document takes the change over
  // afterwards.
  db::Connection& store;
  const Json& args;
  const Company& company;
  // The branch's id in the document, needed to pick out its memberships, duties and source links.
  // Queries on the store do not need it, as the database holds this one store.
  std::int64_t store_id;
  std::int32_t year;   // the month the company screen shows
  std::uint32_t month;
};

// This store's month plan as the company plans build it: people, wishes and staff pairs come
// from the document.
Result<db::plan::PlanInput> store_plan(const Call& c, std::int32_t year, std::uint32_t month) {
  // Plans are built for the whole document, and this store's entry is moved out of a map that is
  // then thrown away.
  auto plans = planning::plans(c.company, year, month);
  if (!plans) return util::fail(std::move(plans.error()));
  auto it = plans->find(c.store_id);
  if (it == plans->end()) return util::fail(std::string(store_unchosen));
  return std::move(it->second);
}

// --- The store row --------------------------------------------------------------------------

Result<Json> get_store(const Call& c) { return value(db::conditions::get_store(c.store)); }

Result<Json> save_store(const Call& c) {
  auto store = pick<db::conditions::Store>(c.args, "store");
  if (!store) return util::fail(std::move(store.error()));
  if (!util::usable_name(store->name)) return refuse_json(store_name_missing);
  return value(db::conditions::save_store(c.store, *store));
}

// --- Shift patterns -------------------------------------------------------------------------

bool pattern_fits(const db::conditions::PatternInput& p) {
  // Times are minutes from midnight of the day the shift starts. The start must lie in that day,
  // the end may reach the end of the next one (2880), and the break must be shorter than the
  // shift. 1320 to 1800 with a break of 60 passes; a shift from 480 to 480 does not.
  return util::usable_name(p.name) && p.start_min >= 0 && p.start_min < 1440 && p.end_min > p.start_min &&
         p.end_min <= 2880 && p.break_min >= 0 && p.break_min < p.end_min - p.start_min;
}

// Company duties of this store, any month, made from the pattern.
std::int64_t duties_on_pattern(const Call& c, std::int64_t pattern_id) {
  // The store is compared too: each branch is a database of its own, so two stores can use the
  // same pattern id for different patterns.
  return std::count_if(c.company.duties.begin(), c.company.duties.end(), [&](const Duty& d) {
    return d.store_id == c.store_id && d.pattern_id == pattern_id;
  });
}

Result<Json> list_patterns(const Call& c) { return value(db::conditions::list_patterns(c.store)); }

Result<Json> save_pattern(const Call& c) {
  auto pattern = pick<db::conditions::PatternInput>(c.args, "pattern");
  if (!pattern) return util::fail(std::move(pattern.error()));
  if (!pattern_fits(*pattern)) return refuse_json(pattern_shape);
  // Runs after the shape check, so it is only asked about a pattern whose times make sense, and
  // before the save, so a refused edit writes nothing.
  if (auto fits = db::scheduling::check_pattern_edit(c.store, *pattern); !fits) return util::fail(std::move(fits.error()));
  return value(db::conditions::save_pattern(c.store, *pattern));
}

Result<Json> delete_pattern(const Call& c) {
  auto id = pick<std::int64_t>(c.args, "id");
  if (!id) return util::fail(std::move(id.error()));
  // Two separate refusals guard the delete: the store's own check here, then the duties of the
  // document below. Both must pass before the row goes.
  if (auto free = db::scheduling::check_pattern_delete(c.store, *id); !free) return util::fail(std::move(free.error()));
  // The store's own roster would keep the hours as custom rows, but a company duty keeps only
  // the pattern id and would be left naming a pattern that is gone.
  if (duties_on_pattern(c, *id) > 0) return refuse_json(pattern_on_duty);
  return value(db::conditions::delete_pattern(c.store, *id));
}

// Counts the same duties that make delete_pattern refuse, not the store's own roster. An id that
// no duty uses, even one that does not exist, answers 0 and is no error.
Result<Json> pattern_in_use(const Call& c) {
  auto id = pick<std::int64_t>(c.args, "id");
  if (!id) return util::fail(std::move(id.error()));
  return Json(duties_on_pattern(c, *id));
}

// --- Roles ----------------------------------------------------------------------------------

Result<Json> list_roles(const Call& c) { return value(db::staff::list_roles(c.store)); }

Result<Json> add_role(const Call& c) {
  auto name = pick<std::string>(c.args, "name");
  if (!name) return util::fail(std::move(name.error()));
  if (!util::usable_name(*name)) return refuse_json(role_name_missing);
  return value(db::staff::add_role(c.store, *name));
}

Result<Json> rename_role(const Call& c) {
  auto id = pick<std::int64_t>(c.args, "id");
  if (!id) return util::fail(std::move(id.error()));
  auto name = pick<std::string>(c.args, "name");
  if (!name) return util::fail(std::move(name.error()));
  if (!util::usable_name(*name)) return refuse_json(role_name_missing);
  return value(db::staff::rename_role(c.store, *id, *name));
}

Result<Json> set_role_active(const Call& c) {
  auto id = pick<std::int64_t>(c.args, "id");
  if (!id) return util::fail(std::move(id.error()));
  auto active = pick<bool>(c.args, "active");
  if (!active) return util::fail(std::move(active.error()));
  auto set = db::staff::set_role_active(c.store, *id, *active);
  if (!set) return util::fail(std::move(set.error()));
  // Whatever set_role_active answers on success is dropped; the caller gets null.
  return Json(nullptr);
}

// Gives the store's own count only. Roles held through memberships are not in it, so a zero does
// not yet mean that delete_role will accept.
Result<Json> role_usage(const Call& c) {
  auto id = pick<std::int64_t>(c.args, "id");
  if (!id) return util::fail(std::move(id.error()));
  return value(db::staff::role_usage(c.store, *id));
}

Result<Json> delete_role(const Call& c) {
  auto id = pick<std::int64_t>(c.args, "id");
  if (!id) return util::fail(std::move(id.error()));
  // People's roles live in their memberships, not in the store's staff-role rows, so the
  // store's own usage count cannot see them.
  const bool held = std::any_of(c.company.people.begin(), c.company.people.end(), [&](const Person& p) {
    // Store and role must match in the same membership: the same role id in another store's
    // membership does not block the delete.
    return std::any_of(p.memberships.begin(), p.memberships.end(), [&](const Membership& m) {
      return m.store_id == c.store_id && std::find(m.role_ids.begin(), m.role_ids.end(), *id) != m.role_ids.end();
    });
  });
  if (held) return refuse_json(role_held);
  auto deleted = db::staff::delete_role(c.store, *id);
  if (!deleted) return util::fail(std::move(deleted.error()));
  return Json(nullptr);
}

// --- Needs and calendar ---------------------------------------------------------------------

Result<Json> get_needs(const Call& c) {
  auto day_kind = pick<std::string>(c.args, "dayKind");
  if (!day_kind) return util::fail(std::move(day_kind.error()));
  return value(db::conditions::get_needs(c.store, *day_kind));
}

// The cells are read and checked before the key that says where they go.
Result<std::vector<db::conditions::NeedCell>> checked_cells(const Call& c) {
  // save_needs and save_need_override both start here, so they refuse the same cells with the same
  // words. When the cells and the key are both wrong, the answer is about the cells.
  auto cells = pick<std::vector<db::conditions::NeedCell>>(c.args, "cells");
  if (!cells) return util::fail(std::move(cells.error()));
  if (auto ok = check_needs(c.store, *cells); !ok) return util::fail(std::move(ok.error()));
  return cells;
}

Result<Json> save_needs(const Call& c) {
  auto cells = checked_cells(c);
  if (!cells) return util::fail(std::move(cells.error()));
  auto day_kind = pick<std::string>(c.args, "dayKind");
  if (!day_kind) return util::fail(std::move(day_kind.error()));
  return value(db::conditions::save_needs(c.store, *day_kind, *cells));
}

Result<Json> get_need_override(const Call& c) {
  auto date = pick<std::string>(c.args, "date");
  if (!date) return util::fail(std::move(date.error()));
  return value(db::conditions::get_need_override(c.store, *date));
}

Result<Json> save_need_override(const Call& c) {
  auto cells = checked_cells(c);
  if (!cells) return util::fail(std::move(cells.error()));
  auto date = pick<std::string>(c.args, "date");
  if (!date) return util::fail(std::move(date.error()));
  return value(db::conditions::save_need_override(c.store, *date, *cells));
}

// The year and month a method names in its own arguments, held to the same rule as the screen's.
Result<std::pair<std::int32_t, std::uint32_t>> picked_month(const Call& c) {
  auto year = pick<std::int32_t>(c.args, "year");
  if (!year) return util::fail(std::move(year.error()));
  auto month = pick<std::uint32_t>(c.args, "month");
  if (!month) return util::fail(std::move(month.error()));
  // A year from 2000 to 2100 always has four digits, which the date prefix in list_wishes counts
  // on.
  if (*year < 2000 || *year > 2100 || *month < 1 || *month > 12) return util::fail(std::string(month_refused));
  return std::pair{*year, *month};
}

Result<Json> list_calendar(const Call& c) {
  auto month = picked_month(c);
  if (!month) return util::fail(std::move(month.error()));
  return value(db::conditions::list_calendar(c.store, month->first, month->second));
}

bool is_calendar_kind(std::string_view kind) {
  return kind == "normal" || kind == "busy" || kind == "quiet" || kind == "closed" || kind == "open";
}

Result<Json> save_calendar_day(const Call& c) {
  auto date = pick<std::string>(c.args, "date");
  if (!date) return util::fail(std::move(date.error()));
  auto kind = pick<std::string>(c.args, "kind");
  if (!kind) return util::fail(std::move(kind.error()));
  // Date and kind are judged before the note is read, so a bad date is reported ahead of a missing
  // note.
  if (!db::scheduling::valid_date(*date) || !is_calendar_kind(*kind)) return refuse_json(calendar_refused);
  auto note = pick<std::string>(c.args, "note");
  if (!note) return util::fail(std::move(note.error()));
  // The day's note is one line on the calendar.
  if (util::holds_control(*note)) return refuse_json(calendar_refused);
  return value(db::conditions::save_calendar_day(c.store, *date, *kind, *note));
}

// --- Scheduling rules -----------------------------------------------------------------------

// The stored rules name staff rows of this store; the screen names people. The pairs shown are
// the plan's, already translated to people.
Result<Json> get_scheduling_rules(const Call& c) {
  auto rules = db::scheduling::load(c.store);
  if (!rules) return util::fail(std::move(rules.error()));
  // This method takes no month of its own, so the plan is built for the month on the screen.
  auto plan = store_plan(c, c.year, c.month);
  if (!plan) return util::fail(std::move(plan.error()));
  // Only the pairs are exchanged; the other rules go out as stored. save_scheduling_rules does the
  // opposite translation, so the two must stay in step.
  rules->pairs = std::move(plan->rules.pairs);
  return json(*rules);
}

// A person's staff row in this store: only a person who came with the store has one.
std::optional<std::int64_t> local_staff(const Call& c, std::int64_t person_id) {
  // Both store and person have to match, as one person may be linked to several stores. Somebody
  // who belongs here by membership alone gives none, which save_scheduling_rules turns into a
  // refusal.
  for (const SourceLink& link : c.company.sources) {
    if (link.store_id == c.store_id && link.person_id == person_id) return link.staff_id;
  }
  return std::nullopt;
}

Result<Json> save_scheduling_rules(const Call& c) {
  auto rules = pick<db::SchedulingRules>(c.args, "rules");
  if (!rules) return util::fail(std::move(rules.error()));
  // The ids arrive as person ids and are rewritten in place to staff rows: if person 12 is linked
  // to row 3 of this store, 3 is saved. One person without a link refuses the whole set, before
  // anything is written.
  for (db::StaffPair& pair : rules->pairs) {
    auto a = local_staff(c, pair.staff_a);
    if (!a) return refuse_json(pair_not_local);
    auto b = local_staff(c, pair.staff_b);
    if (!b) return refuse_json(pair_not_local);
    pair.staff_a = *a;
    pair.staff_b = *b;
  }
  return value(db::scheduling::save(c.store, *rules));
}

// --- People and wishes, from the document -----------------------------------------------------

Result<Json> list_staff(const Call& c) {
  std::vector<db::Staff> listed;
  for (const Person& person : c.company.people) {
    // Someone without a membership in this store is left out.
    auto m = std::find_if(person.memberships.begin(), person.memberships.end(),
                          [&](const Membership& ms) { return ms.store_id == c.store_id; });
    if (m == person.memberships.end()) continue;
    // A copy is changed, not the document: the person's own record goes out with the roles of this
    // membership, because the same person may hold other roles in another store.
    db::Staff staff = person.staff;
    staff.role_ids = m->role_ids;
    listed.push_back(std::move(staff));
  }
  return json(listed);
}

Result<Json> list_wishes(const Call& c) {
  auto month = picked_month(c);
  if (!month) return util::fail(std::move(month.error()));
  // Zero padding makes the prefix line up with the stored dates: March 2026 gives 2026-03-, which
  // matches 2026-03-09. Only the month is filtered, since a wish is compared by date and not by
  // store.
  const std::string prefix = fmt::format("{:04}-{:02}-", month->first, month->second);
  std::vector<db::DayWish> listed;
  std::copy_if(c.company.wishes.begin(), c.company.wishes.end(), std::back_inserter(listed),
               [&](const db::DayWish& w) { return w.date.starts_with(prefix); });
  return json(listed);
}

Result<Json> build_plan_input(const Call& c) {
  auto month = picked_month(c);
  if (!month) return util::fail(std::move(month.error()));
  // The month comes from the arguments and may differ from the one on the screen.
  return value(store_plan(c, month->first, month->second));
}

// --- Coverage groups ------------------------------------------------------------------------

Result<Json> list_coverage_groups(const Call& c) { return value(db::coverage::list_groups(c.store)); }

// Zero is allowed, so a group can ask for nobody on one kind of day.
bool people_count(std::int64_t n) { return n >= 0 && n <= most_people; }

Result<Json> save_coverage_group(const Call& c) {
  auto group = pick<db::CoverageGroupInput>(c.args, "group");
  if (!group) return util::fail(std::move(group.error()));
  if (!util::usable_name(group->name) || !people_count(group->normal) || !people_count(group->busy) ||
      !people_count(group->quiet)) {
    return refuse_json(group_refused);
  }
  return value(db::coverage::save_group(c.store, *group));
}

Result<Json> delete_coverage_group(const Call& c) {
  auto id = pick<std::int64_t>(c.args, "id");
  if (!id) return util::fail(std::move(id.error()));
  return value(db::coverage::delete_group(c.store, *id));
}

// --- Labour-law settings --------------------------------------------------------------------

Result<Json> get_legal_settings(const Call& c) { return value(db::legal::get(c.store)); }

// Whether the text is a decimal number in the plain notation: an optional sign, digits with an
// optional fraction (".5" and "5." included), an optional exponent; no blanks, no "inf".
bool plain_number(std::string_view t) {
  std::size_t i = 0;
  // Moves i past a run of digits and answers how many there were, so a result of zero means that
  // digits are missing at this place.
  auto digits = [&] {
    const std::size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i - from;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Digits before and after the point are counted together: ".5" and "5." pass with one digit
  // each, while "." and "+" end with none and are refused, as is an empty text.
  std::size_t mantissa = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  // An exponent mark needs at least one digit after it: "1e3" and "1E-2" pass, "1e" and "1e+" do
  // not.
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over refuses the text, such as the blank in "5 " or the last letter of "12x".
  return i == t.size();
}

// The number a plain-notation text stands for; one beyond a double's range comes out
// infinite, so the range check refuses it rather than storing a figure nobody meant.
double number_of(std::string_view t) {
  // from_chars does not take a leading plus, which plain_number lets through, so it is cut off
  // first.
  if (t.starts_with('+')) t.remove_prefix(1);
  double out = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  // from_chars leaves out untouched in this case; without this line "1e400" would come back as 0
  // and pass the range check.
  if (ec == std::errc::result_out_of_range) return HUGE_VAL;
  return out;
}

// The first refusal of one pair, or none.
Result<void> check_legal_pair(const Call& c, const db::legal::Pair& pair) {
  // Only keys that already have a row can be set, so a misspelt key is refused before its value is
  // looked at.
  auto known = c.store.one<std::int64_t>("SELECT EXISTS(SELECT 1 FROM legal_setting WHERE key=?1)", pair.key);
  if (!known) return util::fail(std::move(known.error()));
  if (*known == 0) return util::fail(std::string(legal_key_unknown));
  // A pair without a value is accepted for any known key, as there is no number to check.
  if (!pair.value) return {};
  if (!plain_number(*pair.value)) return util::fail(std::string(legal_not_number));
  const double v = number_of(*pair.value);
  // Holds for every key, so the checks below need not look for negative numbers again: the weekday
  // test compares with 6 only.
  if (!std::isfinite(v) || v < 0 || v > largest_setting) return util::fail(std::string(legal_out_of_range));
  const std::string_view key = pair.key;
  const bool rate = key.starts_with("rate_");
  // Keys that start with rate_ may have a fraction, such as 1.25. The others must be whole in
  // value, not in spelling: "60.0" passes, "60.5" does not.
  if (!rate && std::trunc(v) != v) return util::fail(std::string(legal_not_whole));
  // Some keys have a narrower range: 0 or 1 for the choices, 0 to 6 for weekdays, 1 to 12 for the
  // two month keys. A key named in no branch is held to the general checks alone, so a new setting
  // with its own range needs a branch here.
  if (key == "has_36" || key == "flex_work" || key == "special_workplace" || key == "special_clause") {
    if (v != 0 && v != 1) return util::fail(std::string(legal_choice));
  } else if (key == "week_start" || key == "legal_holiday_weekday") {
    if (v > 6) return util::fail(std::string(legal_weekday));
  } else if (key == "total_avg_months" || key == "ot_year_start_month") {
    if (v < 1 || v > 12) return util::fail(std::string(legal_month));
  } else if (rate && v > largest_rate) {
    return util::fail(std::string(legal_rate));
  }
  return {};
}

Result<Json> save_legal_settings(const Call& c) {
  auto pairs = pick<std::vector<db::legal::Pair>>(c.args, "pairs");
  if (!pairs) return util::fail(std::move(pairs.error()));
  // Every pair is checked before the first is written, and the first refusal is the one reported.
  for (const db::legal::Pair& pair : *pairs) {
    if (auto ok = check_legal_pair(c, pair); !ok) return util::fail(std::move(ok.error()));
  }
  if (auto set = db::legal::set_many(c.store, *pairs); !set) return util::fail(std::move(set.error()));
  // The band is judged on the settings as they now stand together, stored ones included; a
  // refusal leaves the pairs in this copy only, which the caller then drops.
  auto settings = db::legal::get(c.store);
  if (!settings) return util::fail(std::move(settings.error()));
  const std::int64_t from = settings->night_from_min;
  const std::int64_t to = settings->night_to_min;
  // The band must start within the first day, end after its start and last 24 hours at most. An
  // end past midnight is counted on from 1440: 1320 to 1740 passes as 22:00 to 5:00, while 1320 to
  // 300 is refused. This cannot be checked pair by pair, as a call may send just one of the two
  // ends.
  if (!(from < 1440 && to > from && to <= from + 1440)) return refuse_json(night_band);
  return Json(nullptr);
}

// --- Cost lock ------------------------------------------------------------------------------

Result<Json> set_cost_lock(const Call& c) {
  auto on = pick<bool>(c.args, "on");
  if (!on) return util::fail(std::move(on.error()));
  auto pin = pick<std::optional<std::string>>(c.args, "pin");
  if (!pin) return util::fail(std::move(pin.error()));
  // A pin is required only for switching the lock on. The lower limit is taken after trimming, so
  // blanks cannot fill up a short pin; the upper limit is taken on the text as sent. When
  // switching off, the pin is passed on as given, even when there is none.
  if (*on && (!*pin || util::trim(**pin).size() < pin_min_bytes || (*pin)->size() > pin_max_bytes)) {
    return refuse_json(pin_refused);
  }
  return value(db::conditions::set_cost_lock(c.store, *on, *pin));
}

Result<Json> check_pin(const Call& c) {
  auto pin = pick<std::string>(c.args, "pin");
  if (!pin) return util::fail(std::move(pin.error()));
  return value(db::conditions::check_pin(c.store, *pin));
}

using Method = Result<Json> (*)(const Call&);

// The thirty, in the order of the interface's list.
constexpr std::array<std::pair<std::string_view, Method>, 30> methods = {{
    {"get_store", get_store},
    {"save_store", save_store},
    {"list_patterns", list_patterns},
    {"save_pattern", save_pattern},
    {"delete_pattern", delete_pattern},
    {"pattern_in_use", pattern_in_use},
    {"list_roles", list_roles},
    {"add_role", add_role},
    {"rename_role", rename_role},
    {"set_role_active", set_role_active},
    {"role_usage", role_usage},
    {"delete_role", delete_role},
    {"get_needs", get_needs},
    {"save_needs", save_needs},
    {"get_need_override", get_need_override},
    {"save_need_override", save_need_override},
    {"list_calendar", list_calendar},
    {"save_calendar_day", save_calendar_day},
    {"get_scheduling_rules", get_scheduling_rules},
    {"save_scheduling_rules", save_scheduling_rules},
    {"list_staff", list_staff},
    {"list_coverage_groups", list_coverage_groups},
    {"save_coverage_group", save_coverage_group},
    {"delete_coverage_group", delete_coverage_group},
    {"build_plan_input", build_plan_input},
    {"list_wishes", list_wishes},
    {"get_legal_settings", get_legal_settings},
    {"save_legal_settings", save_legal_settings},
    {"set_cost_lock", set_cost_lock},
    {"check_pin", check_pin},
}};

}  // namespace

// The name alone decides whether a change is kept. A new method that alters the store must start
// with one of these prefixes, or its change is lost with the temporary database. check_pin,
// role_usage and pattern_in_use match none of them and count as reads.
bool writes(std::string_view method) {
  for (std::string_view prefix : {"save_", "delete_", "add_", "rename_", "set_"}) {
    if (method.starts_with(prefix)) return true;
  }
  return false;
}

// Runs a method on a database that is already open and captures nothing. A caller that uses this
// form directly has to ask writes() and keep the changed store itself.
Result<Json> config(db::Connection& store, std::string_view method, const Json& args, const Company& company,
                    std::int64_t store_id, std::int32_t year, std::uint32_t month) {
  auto it = std::find_if(methods.begin(), methods.end(), [&](const auto& m) { return m.first == method; });
  // An unknown name is refused before any of its arguments are read.
  if (it == methods.end()) return refuse_json(method_refused);
  return it->second(Call{store, args, company, store_id, year, month});
}

// The full round trip for one branch: find it, open it as a database, run the method, and store
// the changed copy back in the document.
Result<ConfigResult> config(Company& company, const Json& payload, std::int32_t year, std::uint32_t month) {
  auto store_id = pick<std::int64_t>(payload, "storeId");
  if (!store_id) return util::fail(std::move(store_id.error()));
  auto method = pick<std::string>(payload, "method");
  if (!method) return util::fail(std::move(method.error()));
  auto args = pick<Json>(payload, "args");
  if (!args) return util::fail(std::move(args.error()));

  // The iterator is used again for the assignment at the end. It stays valid because the inner
  // config sees the company as const and cannot add or remove stores.
  auto branch = std::find_if(company.stores.begin(), company.stores.end(),
                             [&](const Branch& b) { return b.id == *store_id; });
  if (branch == company.stores.end()) return util::fail(std::string(store_unchosen));
  auto store = storage::materialize(*branch);
  if (!store) return util::fail(std::move(store.error()));

  auto result = config(*store, *method, *args, company, *store_id, year, month);
  if (!result) return util::fail(std::move(result.error()));
  // A read ends here. The false tells the caller that the document has not changed, and the
  // database is dropped without being captured.
  if (!writes(*method)) return ConfigResult{std::move(*result), false};

  // The edited database becomes a branch again under the same id. It replaces the old one only
  // once the capture has succeeded, so a failure here also leaves the document as it was.
  auto captured = storage::capture(*store, *store_id);
  if (!captured) return util::fail(std::move(captured.error()));
  *branch = std::move(*captured);
  // True means that a writing method succeeded, even if it stored the values that were already
  // there.
  return ConfigResult{std::move(*result), true};
}

}  // namespace company::commands
