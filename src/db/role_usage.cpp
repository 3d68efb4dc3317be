/*
 * Measures how far a role is still in use and removes the sample staff, treating the tables and
 * the JSON rules document as one body of data. Both operations load the document through
 * `scheduling::load`, so an unreadable body stops them before anything is counted or deleted. The
 * role count adds table rows to matching bands found in memory and changes nothing, while the
 * removal rewrites the document and deletes rows inside one transaction. The first step that fails
 * hands its error to the caller.
 */
#include "db/role_usage.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "db/scheduling.hpp"

namespace db::staff {

namespace {

// The statement must take the role as ?1 and yield one integer. `COUNT(*)` gives 0 when no row
// matches and is never negative, so the cast to unsigned keeps the value.
Result<std::uint64_t> count_rows(Connection& conn, std::string_view sql, std::int64_t role_id) {
  auto n = conn.one<std::int64_t>(sql, role_id);
  if (!n) return util::fail(std::move(n.error()));
  return static_cast<std::uint64_t>(*n);
}

// With role 3 asked for, bands holding roles {3, 4}, {4} and {3} give 2.
std::uint64_t bands_naming(const std::vector<TimeNeed>& needs, std::int64_t role_id) {
  return static_cast<std::uint64_t>(std::count_if(needs.begin(), needs.end(), [&](const TimeNeed& need) {
    return std::any_of(need.roles.begin(), need.roles.end(),
                       [&](const RoleNeed& role) { return role.role_id == role_id; });
  }));
}

}  // namespace

Result<RoleUsage> role_usage(Connection& conn, std::int64_t role_id) {
  auto rules = scheduling::load(conn);
  if (!rules) return util::fail(std::move(rules.error()));

  RoleUsage usage;
  auto staff = count_rows(conn, "SELECT COUNT(*) FROM staff_role WHERE role_id = ?1", role_id);
  if (!staff) return util::fail(std::move(staff.error()));
  usage.staff = *staff;

  auto defaults = count_rows(conn, "SELECT COUNT(*) FROM need_default WHERE role_id = ?1", role_id);
  if (!defaults) return util::fail(std::move(defaults.error()));
  usage.needs = *defaults;
  // A weekday without a setting is null and must be skipped before it is dereferenced.
  for (const auto& day : rules->weekday_needs) {
    if (day) usage.needs += bands_naming(*day, role_id);
  }
  for (const NeedProfile& profile : rules->profiles) usage.needs += bands_naming(profile.needs, role_id);

  auto overrides = count_rows(conn, "SELECT COUNT(*) FROM need_override WHERE role_id = ?1", role_id);
  if (!overrides) return util::fail(std::move(overrides.error()));
  usage.day_needs = *overrides;
  for (const DateNeeds& entry : rules->date_needs) usage.day_needs += bands_naming(entry.needs, role_id);

  auto coverage = count_rows(conn, "SELECT COUNT(*) FROM coverage_group_role WHERE role_id = ?1", role_id);
  if (!coverage) return util::fail(std::move(coverage.error()));
  usage.coverage = *coverage;
  return usage;
}

Result<std::uint64_t> clear_sample_staff(Connection& conn) {
  auto tx = Transaction::begin(conn);
  if (!tx) return util::fail(std::move(tx.error()));

  // Loaded inside the transaction, because the body written back below is built from this copy.
  auto rules = scheduling::load(conn);
  if (!rules) return util::fail(std::move(rules.error()));

  std::vector<std::int64_t> sample_ids;
  {
    auto stmt = conn.query("SELECT id FROM staff WHERE is_sample=1");
    if (!stmt) return util::fail(std::move(stmt.error()));
    auto walked = stmt->each([&](const Statement& row) { sample_ids.push_back(row.get<std::int64_t>(0)); });
    if (!walked) return util::fail(std::move(walked.error()));
  }
  // The query has no ORDER BY, and `binary_search` finds ids reliably only in ascending order.
  std::sort(sample_ids.begin(), sample_ids.end());
  auto is_sample = [&](std::int64_t id) { return std::binary_search(sample_ids.begin(), sample_ids.end(), id); };
  std::erase_if(rules->pairs,
                [&](const StaffPair& pair) { return is_sample(pair.staff_a) || is_sample(pair.staff_b); });

  // Written back without the checks of a save: only the pairs go, everything else stays
  // exactly as it was stored, even a reference that a save would no longer accept.
  if (auto r = conn.run("UPDATE scheduling_rules SET body=?1 WHERE id=1", util::json::write_text(*rules)); !r) {
    return util::fail(std::move(r.error()));
  }
  // The ids had to be collected before this point: once the rows are gone, nothing tells which
  // pairs named sample staff.
  if (auto r = conn.run("DELETE FROM staff WHERE is_sample = 1"); !r) return util::fail(std::move(r.error()));
  // Direct deletions only: the rows that cascade with the staff are not counted.
  const auto removed = static_cast<std::uint64_t>(conn.changes());

  if (auto r = tx->commit(); !r) return util::fail(std::move(r.error()));
  return removed;
}

}  // namespace db::staff
