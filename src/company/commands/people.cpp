// The operations on the stores and the people of the company document, and the checks a person
// and a store's need cells must pass before they are stored.

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "company/commands/dispatch.hpp"
#include "company/commands/operations.hpp"
#include "company/model/storage.hpp"
#include "company/model/work.hpp"
#include "db/patterns.hpp"
#include "db/scheduling.hpp"
#include "db/schema.hpp"
#include "db/staff.hpp"
#include "db/store.hpp"
#include "db/time_bands.hpp"
#include "util/text.hpp"

namespace company::commands {

namespace {

// Returns a pointer into `stores`, good only until that vector grows or is reassigned; nullptr
// means no store has the id, and each caller turns that into a refusal of its own.
const Branch* find_branch(const std::vector<Branch>& stores, std::int64_t id) {
  for (const auto& b : stores)
    if (b.id == id) return &b;
  return nullptr;
}

// Empties all four pay fields, so neither a payload nor a copied template can give a new person a
// wage. Someone already stored gets his own figures back in `save_person` instead.
void unset_wages(db::Staff& staff) {
  staff.hourly_wage.reset();
  staff.monthly_wage.reset();
  staff.commute_fee.reset();
  staff.allowance.reset();
}

// A store name the screens accept: something besides white space, no control character, and
// at most 80 characters as sent.
bool name_fits(std::string_view name) { return util::usable_name(name) && util::code_points(name) <= 80; }

// A person's name: something besides white space, within the staff name bound unless it is
// the name the document already holds for him (`stored`, none for a new person).
bool person_name_ok(std::string_view name, const Person* stored) {
  const auto kept = stored != nullptr ? std::optional<std::string_view>(stored->staff.name) : std::nullopt;
  return !util::trim(name).empty() && db::staff::name_ok(name, kept);
}

// The smaller of two limits where both are set, else the one that is.
std::optional<std::int64_t> lower_limit(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
  // An unset limit means no limit, so it never wins over a set one: 9000 and 7200 give 7200, 9000
  // and unset give 9000, and two unset values stay unset. `merge_people` relies on this so that
  // joining two records never loosens a limit.
  if (a && b) return std::min(*a, *b);
  return a ? a : b;
}

}  // namespace

// Runs from cheap to costly: the plain fields first, then the memberships, where a store database
// may have to be rebuilt. The first failure ends the check, and nothing is changed here. `stored`
// matters only to the name rule; every other rule applies to an unchanged old value as well, so a
// record with an outdated membership is refused even when only its name was edited.
Result<void> check_person(const Person& person, const std::vector<Branch>& stores, const Person* stored) {
  const db::Staff& s = person.staff;
  if (!person_name_ok(s.name, stored)) return refuse(db::staff::name_length_refused);
  const bool status_known = s.status == "active" || s.status == "leave" || s.status == "retired";
  const bool employment_known =
      s.employment == "full_time" || s.employment == "part_time" || s.employment == "part" || s.employment == "other";
  if (!status_known || !employment_known) return refuse("在籍状態・雇用区分を確認してください");
  // Seven bits, one per weekday: 0 is no day and 127 is all seven. A higher bit or a negative
  // number stands for no day and is refused.
  const auto weekdays = [](std::int64_t mask) { return mask >= 0 && mask <= 127; };
  if (!weekdays(s.available_weekdays) || !weekdays(s.fixed_weekdays)) return refuse("曜日を確認してください");
  // Both dates are optional, so only a date that is present has to be valid.
  for (const auto& date : {s.started_on, s.birthday})
    if (date && !db::scheduling::valid_date(*date)) return refuse("職員の日付を確認してください");
  // Minutes from midnight. The start must lie within the day, while the end may reach 2880, the
  // close of the following day, so night work fits: 1320 to 1800 is 22:00 to 06:00. Either side
  // may be unset, and the order is compared only when both are given; equal values are refused as
  // an empty span.
  const bool from_ok = !s.available_from || (*s.available_from >= 0 && *s.available_from <= 1439);
  const bool to_ok = !s.available_to || (*s.available_to >= 1 && *s.available_to <= 2880);
  const bool order_ok = !s.available_from || !s.available_to || *s.available_from < *s.available_to;
  if (!from_ok || !to_ok || !order_ok) return refuse("勤務可能な時間を確認してください");
  // Weekly hours are checked by their own validator, whose error is passed on unchanged.
  if (s.weekly_hours) {
    if (auto r = db::scheduling::validate_week(*s.weekly_hours); !r) return r;
  }
  // Unset values are skipped and zero is accepted; only a negative number is refused.
  for (const auto& value : {s.desired_days, s.desired_hours, s.max_consecutive, s.hourly_wage, s.monthly_wage,
                            s.commute_fee, s.allowance, person.max_month_minutes, person.max_early_count})
    if (value && *value < 0) return refuse("回数・時間・金額には0以上を入力してください");
  // 44640 is 31 × 24 × 60, the minutes of the longest month, so a higher monthly limit could never
  // take effect.
  if ((person.max_month_minutes && *person.max_month_minutes > 44640) ||
      (person.max_early_count && *person.max_early_count > 300))
    return refuse("月間の上限値を確認してください");

  // Serves two rules: a failed insert reveals a store listed twice, and after the loop the set
  // tells whether the home store is among the memberships.
  std::set<std::int64_t> seen;
  for (const auto& membership : person.memberships) {
    if (!seen.insert(membership.store_id).second) return refuse("勤務先が重複しています");
    const Branch* branch = find_branch(stores, membership.store_id);
    if (branch == nullptr) return refuse("勤務先を選んでください");
    // Nothing to hold against the store's roles; the store is rebuilt anyway when the person is
    // written into it, which reports a copy that does not rebuild.
    if (membership.role_ids.empty()) continue;
    // Role ids have meaning only inside their own store, so they are compared with the roles of
    // that store's rebuilt database. The connection lives for one turn of the loop, which means
    // one rebuild for each membership that has roles.
    auto store = storage::materialize(*branch);
    if (!store) return util::fail(std::move(store.error()));
    auto roles = db::staff::list_roles(*store);
    if (!roles) return util::fail(std::move(roles.error()));
    for (const auto role_id : membership.role_ids) {
      const bool known = std::any_of(roles->begin(), roles->end(), [&](const db::Role& r) { return r.id == role_id; });
      if (!known) return refuse("勤務先で担当できる役割を選び直してください");
    }
  }
  // This also catches a person without any membership, since the set is then empty.
  if (!seen.count(person.home_store_id)) return refuse("所属店舗を勤務可能な店舗に含めてください");
  return {};
}

// Reads the store's roles and patterns once and holds every cell against both lists. A count may
// be 0 to 300 inclusive; one bad cell refuses the whole set, and an empty set passes.
Result<void> check_needs(db::Connection& store, const std::vector<db::conditions::NeedCell>& cells) {
  auto roles = db::staff::list_roles(store);
  if (!roles) return util::fail(std::move(roles.error()));
  auto patterns = db::conditions::list_patterns(store);
  if (!patterns) return util::fail(std::move(patterns.error()));
  for (const auto& cell : cells) {
    const bool role = std::any_of(roles->begin(), roles->end(), [&](const db::Role& r) { return r.id == cell.role_id; });
    const bool pattern = std::any_of(patterns->begin(), patterns->end(),
                                     [&](const db::conditions::Pattern& p) { return p.id == cell.pattern_id; });
    if (cell.count < 0 || cell.count > 300 || !role || !pattern)
      return refuse("必要人数・役割・勤務パターンを確認してください");
  }
  return {};
}

// Prepares the new store in a scratch database and adds it to the company only after the last step
// has succeeded, so a failure on the way leaves `company.stores` as it was. The source store is
// only read.
Result<void> add_store(Company& company, const Json& payload) {
  auto name = pick<std::string>(payload, "name");
  if (!name) return util::fail(std::move(name.error()));
  if (!name_fits(*name)) return refuse("店舗名は1〜80文字で入力してください");
  // Two layers: the outer result says whether the key could be read, the inner optional whether a
  // template was chosen. That is why the id itself is reached with two stars below.
  auto template_id = pick<std::optional<std::int64_t>>(payload, "templateId");
  if (!template_id) return util::fail(std::move(template_id.error()));

  // Filled by one of the two branches, a rebuilt copy of the template or an empty database, so
  // that the steps after them are the same for both.
  std::optional<db::Connection> store;
  if (*template_id) {
    const Branch* source = find_branch(company.stores, **template_id);
    if (source == nullptr) return refuse("コピー元の店舗が見つかりません");
    auto rebuilt = storage::materialize(*source);
    if (!rebuilt) return util::fail(std::move(rebuilt.error()));
    store.emplace(std::move(*rebuilt));
  } else {
    auto fresh = db::Connection::open_memory();
    if (!fresh) return util::fail(std::move(fresh.error()));
    // A new in-memory database has no tables; without the migration the deletes and the store
    // update below would fail.
    if (auto r = db::migrate(*fresh); !r) return r;
    store.emplace(std::move(*fresh));
  }
  // The settings stay; whatever belongs to people or dates goes.
  if (auto r = store->exec(
          "PRAGMA foreign_keys=OFF;DELETE FROM staff_role;DELETE FROM staff;DELETE FROM day_wish;"
          "DELETE FROM shift_assignment;DELETE FROM shift_backup_row;DELETE FROM shift_backup;"
          "DELETE FROM actual_work;DELETE FROM calendar_day;DELETE FROM need_override;"
          "UPDATE store SET setup_step=9;PRAGMA foreign_keys=ON;");
      !r) {
    return r;
  }
  // The scheduling rules are loaded and saved as a whole, so the entries tied to dates or people
  // are emptied here, separately from the table deletes above. The remaining rules carry over from
  // the template.
  auto rules = db::scheduling::load(*store);
  if (!rules) return util::fail(std::move(rules.error()));
  rules->date_needs.clear();
  rules->pairs.clear();
  if (auto r = db::scheduling::save(*store, *rules); !r) return r;
  // The row is read first so that only the name changes and the other store settings survive. The
  // name is stored trimmed, though its length was measured as sent.
  auto row = db::conditions::get_store(*store);
  if (!row) return util::fail(std::move(row.error()));
  row->name = std::string(util::trim(*name));
  if (auto r = db::conditions::save_store(*store, *row); !r) return r;

  // One above the highest store id: 1, 2 and 5 give 6, and an empty company gives 1. Stores do not
  // draw from `company.next_id`, which numbers people and duties.
  std::int64_t id = 1;
  for (const auto& b : company.stores) id = std::max(id, b.id + 1);
  auto branch = storage::capture(*store, id);
  if (!branch) return util::fail(std::move(branch.error()));
  company.stores.push_back(std::move(*branch));
  return {};
}

// Id 0 adds a person, any other id replaces the whole stored record apart from the pay fields. The
// steps depend on their order: pay is settled first, then the record is checked, then it is
// written into the document, and last the stores are synchronised from it.
Result<void> save_person(Company& company, const Json& payload) {
  auto person = pick<Person>(payload, "person");
  if (!person) return util::fail(std::move(person.error()));
  // Wages change only through their own operation, behind the cost PIN.
  if (const Person* stored = find_person(company, person->staff.id); stored != nullptr && person->staff.id != 0) {
    person->staff.hourly_wage = stored->staff.hourly_wage;
    person->staff.monthly_wage = stored->staff.monthly_wage;
    person->staff.commute_fee = stored->staff.commute_fee;
    person->staff.allowance = stored->staff.allowance;
  } else {
    // Reached for a new person and also for an id the document does not hold; the latter is
    // refused further down.
    unset_wages(person->staff);
  }
  const Person* stored = person->staff.id != 0 ? find_person(company, person->staff.id) : nullptr;
  if (auto r = check_person(*person, company.stores, stored); !r) return r;
  if (person->staff.id == 0) {
    // The id is taken only after the check, so a refused person uses none. The sort order is the
    // number of people before the addition: with 12 present the new one gets 12.
    person->staff.id = company.next_id++;
    person->staff.sort_order = static_cast<std::int64_t>(company.people.size());
    company.people.push_back(*person);
  } else {
    Person* stored = find_person(company, person->staff.id);
    if (stored == nullptr) return refuse("その職員が見つかりません");
    *stored = *person;
  }
  // Takes only the id, so the person must already stand in the document with his new values.
  return storage::sync_person(company, person->staff.id);
}

// Adds the names one after another, each fully checked and synchronised before the next. A refusal
// at a later name leaves the earlier ones in `company`, so the caller has to drop the document
// then.
Result<void> bulk_people(Company& company, const Json& payload) {
  auto names = pick<std::vector<std::string>>(payload, "names");
  if (!names) return util::fail(std::move(names.error()));
  auto store_id = pick<std::int64_t>(payload, "storeId");
  if (!store_id) return util::fail(std::move(store_id.error()));
  if (names->empty() || names->size() > 300) return refuse("1回に登録できる名簿は1〜300人です");
  auto template_id = pick<std::optional<std::int64_t>>(payload, "templateId");
  if (!template_id) return util::fail(std::move(template_id.error()));
  // A copy and not a pointer, because `company.people` grows in the loop below and may move its
  // elements.
  std::optional<Person> model;
  if (*template_id) {
    const Person* found = find_person(company, **template_id);
    if (found == nullptr) return refuse("コピー元の職員が見つかりません");
    model = *found;
  }

  // Counted from 0 but reported from 1, so a bad name at index 2 is announced as the third person.
  for (std::size_t line = 0; line < names->size(); ++line) {
    const std::string& name = (*names)[line];
    // A long list is refused for one of its names; the manager must be told which.
    if (!person_name_ok(name, nullptr)) {
      return refuse(std::to_string(line + 1) + "人目の" + std::string(db::staff::name_length_refused));
    }
    // With a template the whole record is copied, including memberships, monthly limits and the
    // confirmed flag; `storeId` is used only without one.
    Person person;
    if (model) {
      person = *model;
      person.staff.name = name;
    } else {
      // Through the staff reader, so a new person starts from the same record a stored one reads as.
      Json form = {{"id", 0},
                   {"name", name},
                   {"employment", "part_time"},
                   {"status", "active"},
                   {"startedOn", nullptr},
                   {"birthday", nullptr},
                   {"availableWeekdays", 127},
                   {"weeklyHours", nullptr},
                   {"availableFrom", nullptr},
                   {"availableTo", nullptr},
                   {"fixedWeekdays", 0},
                   {"desiredDays", nullptr},
                   {"desiredHours", nullptr},
                   {"maxConsecutive", nullptr},
                   {"hourlyWage", nullptr},
                   {"monthlyWage", nullptr},
                   {"commuteFee", nullptr},
                   {"allowance", nullptr},
                   {"sortOrder", 0},
                   {"roleIds", Json::array()}};
      auto staff = util::json::read<db::Staff>(form);
      if (!staff) return util::fail(std::move(staff.error()));
      person.staff = std::move(*staff);
      person.home_store_id = *store_id;
      // A membership without roles: `check_person` then looks up no roles but still requires the
      // store to exist.
      person.memberships = {{*store_id, {}}};
      person.conditions_confirmed = false;
    }
    // The lines from here apply to both branches. The start date, the birthday and the pay belong
    // to the individual, so a template must not pass them on.
    person.staff.id = company.next_id++;
    person.staff.started_on.reset();
    person.staff.birthday.reset();
    unset_wages(person.staff);
    person.staff.sort_order = static_cast<std::int64_t>(company.people.size());
    if (auto r = check_person(person, company.stores, nullptr); !r) return r;
    // Kept aside because `person` is moved into the list before the synchronisation needs the id.
    const std::int64_t id = person.staff.id;
    company.people.push_back(std::move(person));
    if (auto r = storage::sync_person(company, id); !r) return r;
  }
  return {};
}

// Folds the person `removeId` into `keepId`: memberships are joined, limits tightened, references
// re-pointed, and the second record goes last. Name, home store and the other staff fields stay
// those of the kept person.
Result<void> merge_people(Company& company, const Json& payload) {
  auto keep_id = pick<std::int64_t>(payload, "keepId");
  if (!keep_id) return util::fail(std::move(keep_id.error()));
  auto remove_id = pick<std::int64_t>(payload, "removeId");
  if (!remove_id) return util::fail(std::move(remove_id.error()));
  const std::int64_t keep = *keep_id, gone = *remove_id;
  if (keep == gone) return refuse("別々の登録を2つ選んでください");
  const Person* found = find_person(company, gone);
  if (found == nullptr) return refuse("まとめる職員が見つかりません");
  // A copy, since the document is changed from the next step on while these memberships and limits
  // are still to be read.
  const Person removed = *found;
  // Has to run while duties, wishes and source links still carry the old id; the loops below
  // rewrite it.
  work::merge(company, keep, gone);
  Person* kept = find_person(company, keep);
  if (kept == nullptr) return refuse("残す職員が見つかりません");

  for (const auto& membership : removed.memberships) {
    auto same = std::find_if(kept->memberships.begin(), kept->memberships.end(),
                             [&](const Membership& m) { return m.store_id == membership.store_id; });
    // A store only the removed person worked in is taken over with its roles; a store both share
    // gets the union of the roles.
    if (same == kept->memberships.end()) {
      kept->memberships.push_back(membership);
      continue;
    }
    auto& roles = same->role_ids;
    roles.insert(roles.end(), membership.role_ids.begin(), membership.role_ids.end());
    // `unique` drops only equal neighbours, so the ids are sorted first: {1,3} and {3,2} become
    // {1,2,3}.
    std::sort(roles.begin(), roles.end());
    roles.erase(std::unique(roles.begin(), roles.end()), roles.end());
  }
  kept->max_month_minutes = lower_limit(kept->max_month_minutes, removed.max_month_minutes);
  kept->max_early_count = lower_limit(kept->max_early_count, removed.max_early_count);

  for (auto& d : company.duties)
    if (d.person_id == gone) d.person_id = keep;
  for (auto& w : company.wishes)
    if (w.staff_id == gone) w.staff_id = keep;
  for (auto& link : company.sources)
    if (link.person_id == gone) link.person_id = keep;
  // Erasing shifts the later people, so `kept` must not be used after this line.
  std::erase_if(company.people, [&](const Person& p) { return p.staff.id == gone; });

  auto& profiles = company.planning_policy.people;
  const auto has = [&](std::int64_t id) {
    return std::find_if(profiles.begin(), profiles.end(), [&](const auto& p) { return p.person_id == id; });
  };
  // The kept person's own planning profile wins. Only when he has none does the removed person's
  // profile pass to him; otherwise it is erased below, so no profile refers to the person who is
  // gone.
  if (has(keep) == profiles.end()) {
    if (auto moved = has(gone); moved != profiles.end()) moved->person_id = keep;
  }
  std::erase_if(profiles, [&](const auto& p) { return p.person_id == gone; });
  return {};
}

}  // namespace company::commands
