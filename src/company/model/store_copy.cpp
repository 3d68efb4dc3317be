// The store copies of the company document: a store's tables out into a branch, and a branch
// back into an in-memory store database that the ordinary store functions can work on.

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "company/model/storage.hpp"
#include "db/schema.hpp"
#include "db/staff.hpp"
#include "db/store.hpp"
#include "util/text.hpp"

namespace company::storage {

namespace {

using util::json::Json;

std::string quoted(std::string_view table) { return "\"" + std::string(table) + "\""; }

// Text from a damaged database may hold bytes that are not UTF-8; the document holds the
// replacement character in their place, so that its text stays valid and byte-stable.
std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  util::for_each_code_point(text, [&](char32_t cp, std::string_view bytes) {
    if (cp == util::replacement_character && bytes.size() == 1) {
      out += "\xEF\xBF\xBD";
    } else {
      out += bytes;
    }
  });
  return out;
}

Result<Json> scalar(const db::Statement& row, int column) {
  switch (row.kind(column)) {
    case db::Statement::Kind::null:
      return Json(nullptr);
    case db::Statement::Kind::integer:
      return Json(row.int64(column));
    case db::Statement::Kind::real: {
      const double value = row.real(column);
      return std::isfinite(value) ? Json(value) : Json(nullptr);
    }
    case db::Statement::Kind::text:
      return Json(valid_utf8(row.text(column)));
    case db::Statement::Kind::blob:
      break;
  }
  return util::fail("cannot copy a BLOB value of column " + row.column_name(column));
}

Result<void> bind_scalar(db::Statement& insert, int index, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      insert.bind(index, std::nullopt);
      return {};
    case Json::value_t::number_integer:
      insert.bind(index, value.get<std::int64_t>());
      return {};
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        insert.bind(index, static_cast<std::int64_t>(u));
      } else {
        insert.bind(index, static_cast<double>(u));
      }
      return {};
    }
    case Json::value_t::number_float:
      insert.bind(index, value.get<double>());
      return {};
    case Json::value_t::string:
      insert.bind(index, value.get_ref<const std::string&>());
      return {};
    default:
      return util::fail(std::string(value_refused));
  }
}

const Table* find_table(const Branch& branch, std::string_view name) {
  for (const auto& table : branch.tables)
    if (table.name == name) return &table;
  return nullptr;
}

Result<void> fill(db::Connection& conn, const Branch& branch) {
  for (const std::string_view name : store_tables) {
    const Table* table = find_table(branch, name);
    if (table == nullptr) return util::fail(std::string(tables_missing));
    auto cols = columns(conn, name);
    if (!cols) return util::fail(std::move(cols.error()));
    if (*cols != table->columns) return util::fail(std::string(columns_differ));
    if (auto r = conn.exec("DELETE FROM " + quoted(name)); !r) return r;
    std::string sql = "INSERT INTO " + quoted(name) + " VALUES(";
    for (std::size_t i = 0; i < cols->size(); ++i) sql += i == 0 ? "?" : ",?";
    sql += ")";
    auto insert = conn.prepare(sql);
    if (!insert) return util::fail(std::move(insert.error()));
    for (const auto& row : table->rows) {
      if (row.size() != cols->size()) return util::fail(std::string(row_length_differs));
      insert->reset();
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (auto r = bind_scalar(*insert, static_cast<int>(i) + 1, row[i]); !r) return r;
      }
      if (auto r = insert->run(); !r) return r;
    }
  }
  return {};
}

}  // namespace

Result<std::vector<std::string>> columns(db::Connection& conn, std::string_view table) {
  auto info = conn.prepare("PRAGMA table_info(" + quoted(table) + ")");
  if (!info) return util::fail(std::move(info.error()));
  std::vector<std::string> names;
  auto walked = info->each([&](db::Statement& row) { names.push_back(row.text(1)); });
  if (!walked) return util::fail(std::move(walked.error()));
  return names;
}

Result<Branch> capture(db::Connection& conn, std::int64_t store_id) {
  Branch branch;
  branch.id = store_id;
  for (const std::string_view name : store_tables) {
    Table table;
    table.name = std::string(name);
    auto cols = columns(conn, name);
    if (!cols) return util::fail(std::move(cols.error()));
    table.columns = std::move(*cols);
    auto select = conn.prepare("SELECT * FROM " + quoted(name));
    if (!select) return util::fail(std::move(select.error()));
    auto walked = select->each([&](db::Statement& row) -> Result<void> {
      std::vector<Json> values;
      values.reserve(static_cast<std::size_t>(row.column_count()));
      for (int c = 0; c < row.column_count(); ++c) {
        auto value = scalar(row, c);
        if (!value) return util::fail(std::move(value.error()));
        values.push_back(std::move(*value));
      }
      table.rows.push_back(std::move(values));
      return {};
    });
    if (!walked) return util::fail(std::move(walked.error()));
    branch.tables.push_back(std::move(table));
  }
  auto store = db::conditions::get_store(conn);
  if (!store) return util::fail(std::move(store.error()));
  branch.name = std::move(store->name);
  return branch;
}

Result<db::Connection> materialize(const Branch& branch) {
  auto conn = db::Connection::open_memory();
  if (!conn) return conn;
  if (auto r = db::migrate(*conn); !r) return util::fail(std::move(r.error()));
  // Rows go in as stored, in table order; a reference to a row of a later table is only
  // checked once all are in.
  if (auto r = conn->exec("PRAGMA foreign_keys=OFF;BEGIN"); !r) return util::fail(std::move(r.error()));
  if (auto r = fill(*conn, branch); !r) return util::fail(std::move(r.error()));
  if (auto r = conn->exec("COMMIT;PRAGMA foreign_keys=ON;"); !r) return util::fail(std::move(r.error()));
  auto broken = conn->maybe_one<std::string>("PRAGMA foreign_key_check");
  if (!broken) return util::fail(std::move(broken.error()));
  if (*broken) return util::fail(std::string(reference_missing));
  return conn;
}

Result<void> sync_person(Company& company, std::int64_t person_id) {
  const Person* found = find_person(company.people, person_id);
  if (found == nullptr) return util::fail(std::string(person_unknown));
  const db::Staff record = found->staff;
  const std::vector<Membership> memberships = found->memberships;

  for (const auto& membership : memberships) {
    Branch* branch = nullptr;
    for (auto& b : company.stores)
      if (b.id == membership.store_id) {
        branch = &b;
        break;
      }
    if (branch == nullptr) return util::fail(std::string(store_unknown));
    auto conn = materialize(*branch);
    if (!conn) return util::fail(std::move(conn.error()));

    SourceLink* link = nullptr;
    for (auto& l : company.sources)
      if (l.store_id == membership.store_id && l.person_id == person_id) {
        link = &l;
        break;
      }
    std::optional<std::int64_t> local_id;
    if (link != nullptr) {
      // A link can outlive its staff row (the row deleted in the store before company mode, or
      // a copy put back from an older history entry). Updating it would write nothing and then
      // fail on the role rows; the person gets a new row and the link follows it.
      auto present = conn->one<bool>("SELECT EXISTS(SELECT 1 FROM staff WHERE id=?1)", link->staff_id);
      if (!present) return util::fail(std::move(present.error()));
      if (*present) local_id = link->staff_id;
    }
    // The staff record's JSON form is the store's input form, less the display order, which the
    // store keeps for itself.
    auto form = util::json::write(record);
    form["id"] = local_id ? Json(*local_id) : Json(nullptr);
    form["roleIds"] = util::json::write(membership.role_ids);
    auto input = util::json::read<db::StaffInput>(form);
    if (!input) return util::fail(std::move(input.error()));
    auto saved = db::staff::save_staff(*conn, *input);
    if (!saved) return util::fail(std::move(saved.error()));
    if (link != nullptr) {
      link->staff_id = *saved;
    } else {
      company.sources.push_back({membership.store_id, *saved, person_id});
    }

    auto copy = capture(*conn, membership.store_id);
    if (!copy) return util::fail(std::move(copy.error()));
    *branch = std::move(*copy);
  }
  return {};
}

}  // namespace company::storage
