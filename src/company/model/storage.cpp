/*
 * Keeps the company document as a single row, id 1, with the replaced bodies in a history table.
 * `load` and `save` both bring a document to the current form and then check its shape, so neither
 * hands on one that fails `validate_shape`. The revision guards against lost updates: a caller
 * passes the one it started from, and `save` refuses when the stored one differs. Whether that row
 * exists is also what tells if company mode is on.
 */
#include "company/model/storage.hpp"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "company/model/work.hpp"
#include "db/time_bands.hpp"

namespace company::storage {

Result<std::optional<Company>> load(db::Connection& conn) {
  auto row = conn.query("SELECT revision,body FROM company_state WHERE id=1");
  if (!row) return util::fail(std::move(row.error()));
  auto found = row->step();
  if (!found) return util::fail(std::move(found.error()));
  // No row is a success with an empty value, not an error: company mode is off.
  if (!*found) return std::optional<Company>{};
  const auto revision = row->get<std::int64_t>(0);
  auto document = company_from_json(row->text(1));
  if (!document) return util::fail(std::string(unreadable_text));
  // Tested before the upgrade, so a document of an unknown format is refused, not converted.
  if (document->format != 1 && document->format != 2) return util::fail(std::string(newer_format_text));
  // The row's column wins over the number inside the body, since `save` compares against the
  // column.
  document->revision = revision;
  if (auto r = work::upgrade(*document); !r) return util::fail(std::move(r.error()));
  if (auto r = validate_shape(*document); !r) return util::fail(std::move(r.error()));
  return std::optional<Company>{std::move(*document)};
}

Result<void> save(db::Connection& conn, Company& company, std::int64_t expected, std::string_view label) {
  if (auto r = work::upgrade(company); !r) return r;
  if (auto r = validate_shape(company); !r) return r;

  // The revision is read under the write lock: a save that another one overtook then finds the
  // newer revision and says so. A deferred transaction would read first and fail as "busy" on
  // its way to writing when another save committed in between.
  auto tx = db::Transaction::begin_immediate(conn);
  if (!tx) return util::fail(std::move(tx.error()));
  std::optional<std::pair<std::int64_t, std::string>> stored;
  {
    // The row is copied out and the query object ends with this scope, before the writes below
    // begin.
    auto current = conn.query("SELECT revision,body FROM company_state WHERE id=1");
    if (!current) return util::fail(std::move(current.error()));
    auto found = current->step();
    if (!found) return util::fail(std::move(found.error()));
    if (*found) stored.emplace(current->get<std::int64_t>(0), current->text(1));
  }
  std::int64_t next = 1;
  if (stored) {
    // With revision 4 stored, only a caller expecting 4 gets through: body 4 goes to the history
    // and the row becomes 5. Without a row the caller must expect 0, and the first save writes
    // revision 1 with no history entry.
    if (stored->first != expected) return util::fail(std::string(stale_text));
    // The body exactly as it was stored, not a rewriting of it: undo brings back those bytes.
    if (auto r = conn.run("INSERT INTO company_history(label,body) VALUES(?1,?2)", label, stored->second); !r) {
      return r;
    }
    next = expected + 1;
  } else if (expected != 0) {
    return util::fail(std::string(stale_text));
  }
  // Set before the document is written out, so that body and column carry the same number.
  company.revision = next;
  const std::string body = company_to_json(company);
  if (auto r = conn.run("INSERT INTO company_state(id,revision,body) VALUES(1,?1,?2) "
                        "ON CONFLICT(id) DO UPDATE SET revision=excluded.revision,body=excluded.body",
                        next, body);
      !r) {
    return r;
  }
  // Runs after the insert, so the entry just added counts among those kept; the highest ids are
  // the newest.
  if (auto r = conn.run(
          "DELETE FROM company_history WHERE id NOT IN(SELECT id FROM company_history ORDER BY id DESC LIMIT ?1)",
          history_kept);
      !r) {
    return r;
  }
  // The history entry, the new state and the pruning take effect together here, or not at all.
  return tx->commit();
}

namespace {

// The ids of the list, or nothing when one of them is there twice.
template <class T, class Id>
std::optional<std::set<std::int64_t>> unique_ids(const std::vector<T>& list, Id id_of) {
  std::set<std::int64_t> ids;
  for (const T& item : list)
    if (!ids.insert(id_of(item)).second) return std::nullopt;
  return ids;
}

}  // namespace

// Actual days and policy are checked first and fail with their own sentences; every later failure
// gives the one general sentence. The id sets are built before the reference checks that look ids
// up in them.
Result<void> validate_shape(const Company& company) {
  if (auto r = work::validate_actuals(company); !r) return r;
  if (auto r = company.planning_policy.validate(company); !r) return r;
  const auto refuse = [] { return util::fail(std::string(inconsistent_text)); };

  const auto store_ids = unique_ids(company.stores, [](const Branch& b) { return b.id; });
  const auto person_ids = unique_ids(company.people, [](const Person& p) { return p.staff.id; });
  const auto duty_ids = unique_ids(company.duties, [](const Duty& d) { return d.id; });
  if (!store_ids || !person_ids || !duty_ids) return refuse();
  const std::set<std::int64_t>& stores = *store_ids;
  const std::set<std::int64_t>& people = *person_ids;
  const std::set<std::int64_t>& duties = *duty_ids;
  if (stores.empty()) return refuse();
  // The sets are sorted, so the first element is the smallest id and `rbegin` below the largest.
  for (const auto* ids : {&stores, &people, &duties})
    if (!ids->empty() && *ids->begin() < 1) return refuse();
  // `next_id` must lie above every person and duty id, or a new record would take an id in use:
  // with a person 7, a `next_id` of 7 is refused and 8 passes. Store ids are left out because they
  // come from the store profiles.
  for (const auto* ids : {&people, &duties})
    if (!ids->empty() && *ids->rbegin() >= company.next_id) return refuse();
  // The cast turns a negative number into a huge one, so one comparison enforces 0 to 180.
  if (static_cast<std::uint64_t>(company.default_travel_minutes) > 180) return refuse();

  for (const auto& p : company.people) {
    if (!stores.count(p.home_store_id)) return refuse();
    bool home_is_member = false;
    for (const auto& m : p.memberships) {
      if (!stores.count(m.store_id)) return refuse();
      home_is_member = home_is_member || m.store_id == p.home_store_id;
    }
    // A person without memberships is refused here too, as the home store must be one of them.
    if (!home_is_member) return refuse();
  }
  for (const auto& d : company.duties) {
    if (!stores.count(d.store_id) || !people.count(d.person_id) || !d.sound_times()) return refuse();
  }
  for (const auto& link : company.sources)
    if (!stores.count(link.store_id) || !people.count(link.person_id)) return refuse();
  for (const auto& wish : company.wishes)
    if (!people.count(wish.staff_id) || !db::scheduling::valid_date(wish.date)) return refuse();
  return {};
}

// Looks only for the row and does not read the body, so a document that `load` would refuse still
// counts as on.
Result<bool> enabled(db::Connection& conn) {
  return conn.one<bool>("SELECT EXISTS(SELECT 1 FROM company_state WHERE id=1)");
}

}  // namespace company::storage

namespace company {

Result<Status> status(db::Connection& conn) {
  auto on = storage::enabled(conn);
  if (!on) return util::fail(on.error());
  return Status{*on};
}

}  // namespace company
