/*
 * Builds one company document from several generated shops, each written to its own in-memory
 * database and read back from there. The stores, people and wishes come first, then the second
 * memberships, then the planning policy, which needs the finished document to find each store's
 * patterns. The first error ends the work and is returned.
 */
#include "companies.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "company/model/storage.hpp"
#include "company/planning/plans.hpp"
#include "db/schema.hpp"
#include "db/staff.hpp"
#include "db/wishes.hpp"

namespace shops {

Result<MadeCompany> make_company(const CompanyOptions& options) {
  MadeCompany made;
  company::Company& doc = made.company;
  std::vector<std::vector<db::Role>> roles;
  for (std::uint64_t seed = 1; seed <= options.stores; ++seed) {
    const auto store_id = static_cast<std::int64_t>(seed);
    auto conn = db::Connection::open_memory();
    if (!conn) return util::fail(conn.error());
    if (auto migrated = db::migrate(*conn); !migrated) return util::fail(migrated.error());
    const auto month = write_shop(*conn, {.staff = options.staff, .needs = options.needs, .seed = seed});
    if (!month) return util::fail(month.error());
    if (made.stores.empty()) {
      made.year = month->year;
      made.month = month->month;
    }
    // Ids run from 1 without gaps, so store id minus 1 is the index into both `made.stores` and
    // `roles`.
    made.stores.push_back(store_id);
    auto branch = company::storage::capture(*conn, store_id);
    if (!branch) return util::fail(branch.error());
    doc.stores.push_back(std::move(*branch));
    auto store_roles = db::staff::list_roles(*conn);
    if (!store_roles) return util::fail(store_roles.error());
    roles.push_back(std::move(*store_roles));
    const auto staff = db::staff::list_staff(*conn, false);
    if (!staff) return util::fail(staff.error());
    const auto wishes = db::wishes::list_wishes(*conn, month->year, month->month);
    if (!wishes) return util::fail(wishes.error());
    for (const db::Staff& member : *staff) {
      company::Person person;
      person.staff = member;
      // Staff ids start over in each shop's database, so the store id is put in front: member 7 of
      // store 2 becomes 2007. This stays unique while a shop's own ids are below 1000.
      person.staff.id = store_id * 1000 + member.id;
      person.home_store_id = store_id;
      person.memberships.push_back({store_id, member.role_ids});
      person.conditions_confirmed = true;
      doc.people.push_back(person);
      doc.sources.push_back({store_id, member.id, person.staff.id});
    }
    for (db::DayWish wish : *wishes) {
      // The same offset as for the people, so that the wish still points to its person.
      wish.staff_id += store_id * 1000;
      doc.wishes.push_back(wish);
    }
  }

  // Counts through the whole company, not per store: with 15 staff in each, the first store gives
  // the people at 0, 5 and 10.
  for (std::size_t i = 0; i < doc.people.size(); i += 5) {
    auto& person = doc.people[i];
    const auto home = static_cast<std::size_t>(person.home_store_id - 1);
    // The last store's people go on to the first.
    const std::size_t next = (home + 1) % made.stores.size();
    std::vector<std::int64_t> there;
    for (const std::int64_t role : person.staff.role_ids) {
      // Roles are matched by id alone, across two separate databases.
      if (std::ranges::any_of(roles[next], [&](const db::Role& r) { return r.id == role; })) there.push_back(role);
    }
    if (there.empty() && !roles[next].empty()) there.push_back(roles[next].front().id);
    person.memberships.push_back({made.stores[next], there});
  }

  auto& policy = doc.planning_policy;
  policy.enabled = true;
  policy.rest_days_per_block = 1;
  policy.balance_shifts = true;
  policy.mix_grades = true;
  policy.assign_late_tasks = true;
  const auto plans = company::planning::plans(doc, made.year, made.month);
  if (!plans) return util::fail(plans.error());
  for (const auto& [store, plan] : *plans) {
    // A store without patterns gets no shift class, and one with a single pattern only the early
    // one.
    if (plan.patterns.empty()) continue;
    policy.shift_classes.push_back({store, plan.patterns.front().id, "early"});
    if (plan.patterns.size() > 1) policy.shift_classes.push_back({store, plan.patterns.back().id, "late"});
  }
  const char* grades[] = {"senior", "middle", "junior", "unspecified"};
  for (std::size_t i = 0; i < doc.people.size(); ++i) {
    // The remainders by 4, 3 and 2 mix grades and switches in differing combinations: person 6 is
    // "junior", with false, true and "E6".
    policy.people.push_back({doc.people[i].staff.id, grades[i % 4], i % 3 != 0, i % 2 == 0, "E" + std::to_string(i)});
  }
  doc.actual_days.emplace();
  doc.next_id = 1;
  // The next free id lies above the highest person id: if that is 3015, it becomes 3016.
  for (const auto& p : doc.people) doc.next_id = std::max(doc.next_id, p.staff.id + 1);
  // Checked last, because the policy refers to people, stores and patterns that must all be in
  // place.
  if (auto valid = policy.validate(doc); !valid) return util::fail(valid.error());
  return made;
}

}  // namespace shops
