/*
 * Turns separate store databases into one company document, once. `start` stops early if the
 * company is already enabled; otherwise it walks the listed stores, and `import_store` backs up
 * each one, captures it and adds its people, duties and wishes. Staff ids are unique only within a
 * store, so people get new ids, and `sources` records the link that `Importer` uses to translate
 * duties and wishes. The document grows in memory and is saved to the first store's database at
 * the end, so an error in any store leaves nothing saved but the backups.
 */
#include "company/enable.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "company/model/breaks.hpp"
#include "company/planning/make_duty.hpp"
#include "db/backup.hpp"
#include "db/patterns.hpp"
#include "db/profiles.hpp"
#include "db/scheduling.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "db/wishes.hpp"
#include "legal/totals.hpp"

namespace company {

namespace {

// The sentence of a refused entry names nothing; the log says which entry it was.
Result<void> refuse_entry(std::string_view sentence, std::int64_t store_id, std::int64_t staff_id,
                          std::string_view date) {
  // String views need not end in a zero byte, so each is printed with its length.
  std::fprintf(stderr, "company start: store %lld, staff member %lld, date %.*s: %.*s\n",
               static_cast<long long>(store_id), static_cast<long long>(staff_id), static_cast<int>(date.size()),
               date.data(), static_cast<int>(sentence.size()), sentence.data());
  return util::fail(std::string(sentence));
}

// Carries what the entries of one store need for their translation. `patterns` and `rules` must be
// filled, and the store's staff recorded in `doc.sources`, before the first entry is added.
struct Importer {
  Company& doc;
  std::int64_t store_id;
  std::vector<db::conditions::Pattern> patterns;
  db::SchedulingRules rules;

  std::optional<std::int64_t> person_of(std::int64_t staff_id) const { return person_of_source(doc, store_id, staff_id); }

  // Adds one shift entry as a duty, with its times written out. Rest entries are passed over
  // without error; an entry that lacks its person, pattern or times ends the whole import.
  Result<void> add_duty(const db::Assignment& entry) {
    if (entry.kind == "rest") return {};
    const auto person = person_of(entry.staff_id);
    if (!person) return refuse_entry(duty_staff_missing, store_id, entry.staff_id, entry.date);
    Duty duty;
    duty.person_id = *person;
    duty.store_id = store_id;
    duty.date = entry.date;
    duty.pattern_id = entry.pattern_id;
    if (entry.kind == "pattern") {
      // Stays null both when the entry has no pattern id and when the store no longer lists that
      // pattern; either way the times would be unknown.
      const db::conditions::Pattern* pattern = nullptr;
      for (const auto& p : patterns)
        if (entry.pattern_id && p.id == *entry.pattern_id) pattern = &p;
      if (pattern == nullptr) return refuse_entry(duty_pattern_missing, store_id, entry.staff_id, entry.date);
      duty.label = pattern->name;
      duty.from_min = pattern->start_min;
      duty.to_min = pattern->end_min;
      duty.break_min = pattern->break_min;
    } else {
      // Outside a pattern the entry must bring its own start and end. A missing break counts as 0
      // minutes.
      if (!entry.from_min) return refuse_entry(duty_start_missing, store_id, entry.staff_id, entry.date);
      if (!entry.to_min) return refuse_entry(duty_end_missing, store_id, entry.staff_id, entry.date);
      duty.label = "個別";
      duty.from_min = *entry.from_min;
      duty.to_min = *entry.to_min;
      duty.break_min = entry.break_min.value_or(0);
    }
    const db::PatternRule* rule = entry.pattern_id ? planning::rule_for(rules, *entry.pattern_id) : nullptr;
    // A break start set in the pattern's rule wins; without one it is derived from the shift's
    // times and the break length.
    duty.break_start_min = rule && rule->break_start_min
                               ? *rule->break_start_min
                               : default_break_start(duty.from_min, duty.to_min, duty.break_min);
    duty.rest_after = rule ? rule->rest_after : "none";
    duty.locked = true;
    // Numbered last, so an entry that was refused or skipped takes no id.
    duty.id = doc.next_id++;
    doc.duties.push_back(std::move(duty));
    return {};
  }

  Result<void> add_wish(db::DayWish wish) {
    const auto person = person_of(wish.staff_id);
    if (!person) return refuse_entry(wish_staff_missing, store_id, wish.staff_id, wish.date);
    wish.staff_id = *person;
    doc.wishes.push_back(std::move(wish));
    return {};
  }
};

// The order matters: the backup comes before any reading, and people come before duties and
// wishes, which need the new person ids.
Result<void> import_store(Company& doc, db::Connection& conn, const std::filesystem::path& base, std::int64_t id) {
  const auto stem = db::backup::stamp(conn) + "-before-company";
  if (auto made = db::backup::make(conn, db::backup::auto_path(db::profiles::dir(base, id), stem)); !made) return made;
  auto branch = storage::capture(conn, id);
  if (!branch) return util::fail(std::move(branch.error()));

  Importer importer{doc, id, {}, {}};
  auto rules = db::scheduling::load(conn);
  if (!rules) return util::fail(std::move(rules.error()));
  importer.rules = std::move(*rules);
  auto patterns = db::conditions::list_patterns(conn);
  if (!patterns) return util::fail(std::move(patterns.error()));
  importer.patterns = std::move(*patterns);
  auto members = db::staff::list_staff(conn, true);
  if (!members) return util::fail(std::move(members.error()));

  for (auto& member : *members) {
    // People and duties share one counter. If the first store has three staff members they become
    // 1 to 3, and its first duty gets 4.
    const std::int64_t person_id = doc.next_id++;
    doc.sources.push_back({id, member.id, person_id});
    Person person;
    // The roles move from the staff record to the membership, as they apply to this store alone.
    // They must be copied before `member` is moved away and the list cleared.
    person.memberships.push_back({id, member.role_ids});
    person.staff = std::move(member);
    person.staff.id = person_id;
    person.staff.role_ids.clear();
    person.home_store_id = id;
    person.conditions_confirmed = true;
    doc.people.push_back(std::move(person));
  }

  // Months are collected as "YYYY-MM" from both tables; `UNION` drops repeats, so a month with
  // shifts and wishes is imported once.
  std::vector<std::string> months;
  auto select = conn.prepare(
      "SELECT DISTINCT substr(date,1,7) FROM shift_assignment UNION SELECT DISTINCT substr(date,1,7) FROM day_wish");
  if (!select) return util::fail(std::move(select.error()));
  auto walked = select->each([&](db::Statement& row) { months.push_back(row.text(0)); });
  if (!walked) return util::fail(std::move(walked.error()));
  for (const auto& text : months) {
    // A month text that does not read as a year and a month holds nothing we could list.
    const auto ym = ::legal::totals::parse_date(text + "-01");
    if (!ym || ym->month < 1 || ym->month > 12 || text.find('-') == std::string::npos) continue;
    auto entries = db::shift::list_assignments(conn, ym->year, ym->month);
    if (!entries) return util::fail(std::move(entries.error()));
    for (const auto& entry : *entries)
      if (auto r = importer.add_duty(entry); !r) return r;
    auto month_wishes = db::wishes::list_wishes(conn, ym->year, ym->month);
    if (!month_wishes) return util::fail(std::move(month_wishes.error()));
    for (auto& wish : *month_wishes)
      if (auto r = importer.add_wish(std::move(wish)); !r) return r;
  }
  doc.stores.push_back(std::move(*branch));
  return {};
}

}  // namespace

Result<void> start(db::Connection& first, const std::filesystem::path& base) {
  auto on = storage::enabled(first);
  if (!on) return util::fail(std::move(on.error()));
  if (*on) return {};
  auto listed = db::profiles::list(base);
  if (!listed) return util::fail(std::move(listed.error()));

  Company doc;
  doc.format = 1;
  doc.revision = 0;
  // Ids start at 1, which leaves 0 free to mark a person or duty not yet stored.
  doc.next_id = 1;
  doc.default_travel_minutes = 30;
  for (const auto& profile : listed->stores) {
    std::optional<db::Connection> own;
    // Store 1 is read through the connection the caller already holds; any other is opened for its
    // own turn and closed after it.
    if (profile.id != 1) {
      auto opened = db::profiles::open_existing(base, profile.id);
      if (!opened) return util::fail(std::move(opened.error()));
      own.emplace(std::move(opened->conn));
    }
    if (auto r = import_store(doc, own ? *own : first, base, profile.id); !r) return r;
  }
  return storage::save(first, doc, 0, enable_label);
}

}  // namespace company
