#include "db/coverage.hpp"

#include <cstddef>
#include <unordered_map>
#include <utility>

#include "db/sort_order.hpp"

namespace db::coverage {

Result<std::int64_t> save_group(Connection& conn, const CoverageGroupInput& input) {
  auto tx = Transaction::begin(conn);
  if (!tx) return util::fail(std::move(tx.error()));

  std::int64_t id = 0;
  if (input.id) {
    // An unknown id updates nothing here; the inserts below then fail on the foreign key.
    if (auto r = conn.run("UPDATE coverage_group SET name = ?2 WHERE id = ?1", *input.id, input.name); !r) {
      return util::fail(std::move(r.error()));
    }
    id = *input.id;
  } else {
    auto order = next_sort_order(conn, Ordered::coverage_group);
    if (!order) return util::fail(std::move(order.error()));
    if (auto r = conn.run("INSERT INTO coverage_group (name, sort_order) VALUES (?1, ?2)", input.name, *order); !r) {
      return util::fail(std::move(r.error()));
    }
    id = conn.last_insert_rowid();
  }

  if (auto r = conn.run("DELETE FROM coverage_group_role WHERE group_id = ?1", id); !r) {
    return util::fail(std::move(r.error()));
  }
  // Selecting the role by id skips ids that name no role; OR IGNORE folds repeats into one row.
  auto add_role = conn.prepare(
      "INSERT OR IGNORE INTO coverage_group_role (group_id, role_id) "
      "SELECT ?1, id FROM role WHERE id = ?2");
  if (!add_role) return util::fail(std::move(add_role.error()));
  for (const std::int64_t role_id : input.role_ids) {
    add_role->reset();
    add_role->bind_all(id, role_id);
    if (auto r = add_role->run(); !r) return util::fail(std::move(r.error()));
  }

  if (auto r = conn.run("DELETE FROM coverage_need WHERE group_id = ?1", id); !r) {
    return util::fail(std::move(r.error()));
  }
  const std::pair<const char*, std::int64_t> needs[] = {
      {"normal", input.normal}, {"busy", input.busy}, {"quiet", input.quiet}};
  for (const auto& [day_kind, count] : needs) {
    if (auto r =
            conn.run("INSERT INTO coverage_need (group_id, day_kind, count) VALUES (?1,?2,?3)", id, day_kind, count);
        !r) {
      return util::fail(std::move(r.error()));
    }
  }

  if (auto r = tx->commit(); !r) return util::fail(std::move(r.error()));
  return id;
}

Result<std::vector<CoverageGroup>> list_groups(Connection& conn) {
  std::vector<CoverageGroup> out;
  std::unordered_map<std::int64_t, std::size_t> index;  // group id → position in `out`

  auto groups = conn.query("SELECT id, name, sort_order FROM coverage_group ORDER BY sort_order, id");
  if (!groups) return util::fail(std::move(groups.error()));
  auto walked = groups->each([&](const Statement& row) {
    CoverageGroup g;
    g.id = row.get<std::int64_t>(0);
    g.name = row.get<std::string>(1);
    g.sort_order = row.get<std::int64_t>(2);
    index.emplace(g.id, out.size());
    out.push_back(std::move(g));
  });
  if (!walked) return util::fail(std::move(walked.error()));

  // Insertion order is the order of the group's last save. Without the explicit order SQLite
  // may read the primary-key index instead and hand the roles back sorted by id.
  auto roles = conn.query("SELECT group_id, role_id FROM coverage_group_role ORDER BY rowid");
  if (!roles) return util::fail(std::move(roles.error()));
  walked = roles->each([&](const Statement& row) {
    if (auto it = index.find(row.get<std::int64_t>(0)); it != index.end()) {
      out[it->second].role_ids.push_back(row.get<std::int64_t>(1));
    }
  });
  if (!walked) return util::fail(std::move(walked.error()));

  auto needs = conn.query("SELECT group_id, day_kind, count FROM coverage_need");
  if (!needs) return util::fail(std::move(needs.error()));
  walked = needs->each([&](const Statement& row) {
    auto it = index.find(row.get<std::int64_t>(0));
    if (it == index.end()) return;
    CoverageGroup& g = out[it->second];
    const std::string day_kind = row.get<std::string>(1);
    const std::int64_t count = row.get<std::int64_t>(2);
    // Any other day kind counts as an ordinary day.
    if (day_kind == "quiet") {
      g.quiet = count;
    } else if (day_kind == "busy") {
      g.busy = count;
    } else {
      g.normal = count;
    }
  });
  if (!walked) return util::fail(std::move(walked.error()));
  return out;
}

Result<void> delete_group(Connection& conn, std::int64_t id) {
  // The group's roles and counts go with it through the foreign keys' cascade.
  return conn.run("DELETE FROM coverage_group WHERE id = ?1", id);
}

}  // namespace db::coverage
