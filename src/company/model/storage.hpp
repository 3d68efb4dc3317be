#pragma once

// The company document's storage in the first store's database: `company_state` holds the
// current document with its revision, `company_history` the bodies it replaced.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "company/model/document.hpp"
#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace company::storage {

inline constexpr std::string_view unreadable_text = "複数店舗のデータを読み込めません。控えから戻してください";
inline constexpr std::string_view newer_format_text = "このデータは新しい版のネモリカで開いてください";

inline constexpr std::string_view inconsistent_text = "複数店舗のデータに不整合があります。控えから戻してください";
// The one sentence for a document changed since the screen read it, whether the dispatcher or
// the save finds it out.
inline constexpr std::string_view stale_text = "別の操作で内容が変わりました。画面を読み直してください";

// How many replaced bodies the history keeps, the newest.
inline constexpr std::int64_t history_kept = 20;

// The stored document, or none while company mode is off (no row). The revision comes from
// the `revision` column, which is authoritative over the body's own field. A format-1 document
// is upgraded in memory (nothing is written back), then the document is checked. A body that
// does not read fails with `unreadable_text`, a format other than 1 and 2 with
// `newer_format_text`, the upgrade and the check with their sentences; a database error (a
// missing table included) is returned as SQLite's text for the caller to map. Writes nothing,
// so a read-only connection will do.
[[nodiscard]] Result<std::optional<Company>> load(db::Connection& conn);

// Stores the document as the revision after `expected` (0: no document stored yet), keeping
// the body it replaces as a history entry under `label` and trimming the history to the newest
// `history_kept`, all in one transaction. The document is upgraded and checked first and gets
// the new revision. A stored revision other than `expected` is refused with `stale_text`; on
// any failure both tables stay exactly as they were.
[[nodiscard]] Result<void> save(db::Connection& conn, Company& company, std::int64_t expected, std::string_view label);

// The consistency of a document: its actual days and planning policy (their own sentences),
// then ids, references, travel default, duties and wishes (`inconsistent_text`).
[[nodiscard]] Result<void> validate_shape(const Company& company);

// Whether company mode is on, that is whether the company document is stored. A failing query
// (a missing table included) is an error for the caller to judge.
[[nodiscard]] Result<bool> enabled(db::Connection& conn);

// The store tables a branch carries, in the order a capture writes them and a rebuild fills
// them. SQL names a table only from this list, never from a document.
inline constexpr std::array<std::string_view, 18> store_tables = {"store",          "role",
                                                                  "staff",          "staff_role",
                                                                  "shift_pattern",  "need_default",
                                                                  "need_override",  "calendar_day",
                                                                  "day_wish",       "shift_assignment",
                                                                  "shift_backup",   "shift_backup_row",
                                                                  "coverage_group", "coverage_group_role",
                                                                  "coverage_need",  "actual_work",
                                                                  "legal_setting",  "scheduling_rules"};

inline constexpr std::string_view tables_missing = "店舗の設定が不足しています。控えから戻してください";
inline constexpr std::string_view columns_differ = "店舗のデータ形式を読み込めません。ソフトの版を確認してください";
inline constexpr std::string_view row_length_differs = "店舗のデータが欠けています";
inline constexpr std::string_view value_refused = "店舗のデータが不正です";
inline constexpr std::string_view reference_missing = "店舗の登録内容に不足があります。控えから戻してください";
inline constexpr std::string_view person_unknown = "職員が見つかりません";
inline constexpr std::string_view store_unknown = "店舗が見つかりません";

// The column names of one of `store_tables`, in declared order; none for an absent table.
// Database errors come back as SQLite's text.
[[nodiscard]] Result<std::vector<std::string>> columns(db::Connection& conn, std::string_view table);

// Copies the store tables of a store database (a file or a rebuilt one) into a branch with the
// given id, named after the store row. Values keep their storage class: integers, reals (a
// non-finite one as null), texts (invalid UTF-8 replaced); a BLOB stops the copy. Database
// errors come back as SQLite's text.
[[nodiscard]] Result<Branch> capture(db::Connection& conn, std::int64_t store_id);

// Rebuilds a branch as a private in-memory store database at the current schema: every copied
// row goes in as stored, ids included, over a schema whose seed rows are gone, and the
// references are checked once at the end. The other tables are as a fresh store has them.
// Refuses a missing table, columns of another schema version, a row of the wrong length, a
// non-scalar value and a reference to a missing row with their sentences; database errors come
// back as SQLite's text. The connection is the caller's and is never written back by itself.
[[nodiscard]] Result<db::Connection> materialize(const Branch& branch);

// Writes the person's staff record, with each membership's roles, into every store the person
// belongs to (a new staff row where no link exists yet, or where the linked row is gone, and the
// link then names it), and replaces those branches with fresh copies. A store without a
// membership is left alone. On an error the branches already replaced stay replaced; the caller
// then does not save the document.
[[nodiscard]] Result<void> sync_person(Company& company, std::int64_t person_id);

}  // namespace company::storage

namespace company {

// What the interface asks at start to choose between the company screen and one store's.
struct Status {
  bool enabled = false;
  friend bool operator==(const Status&, const Status&) = default;
};

inline constexpr auto json_fields(std::type_identity<Status>) {
  using util::json::field;
  return std::tuple{field("enabled", &Status::enabled)};
}

[[nodiscard]] Result<Status> status(db::Connection& conn);

}  // namespace company
