/*
 * Reads the company document from its single row. `load` parses the body and checks its format,
 * while `enabled` and `status` only ask whether the row exists and so succeed even when the body
 * is unreadable.
 */
#include "db/company/storage.hpp"

#include <string>
#include <utility>

namespace db::company::storage {

Result<std::optional<Company>> load(Connection& conn) {
  auto row = conn.query("SELECT revision,body FROM company_state WHERE id=1");
  if (!row) return util::fail(std::move(row.error()));
  auto found = row->step();
  if (!found) return util::fail(std::move(found.error()));
  if (!*found) return std::optional<Company>{};
  const auto revision = row->get<std::int64_t>(0);
  auto document = util::json::read_text<Company>(row->text(1));
  // The parser's own error is dropped for one fixed text.
  if (!document) return util::fail(std::string(unreadable_text));
  if (document->format != 1 && document->format != 2) return util::fail(std::string(newer_format_text));
  // Set after parsing, so that the column's value replaces whatever revision the body carried.
  document->revision = revision;
  return std::optional<Company>{std::move(*document)};
}

Result<bool> enabled(Connection& conn) {
  return conn.one<bool>("SELECT EXISTS(SELECT 1 FROM company_state WHERE id=1)");
}

}  // namespace db::company::storage

namespace db::company {

Result<Status> status(Connection& conn) {
  auto on = storage::enabled(conn);
  if (!on) return util::fail(on.error());
  return Status{*on};
}

}  // namespace db::company
