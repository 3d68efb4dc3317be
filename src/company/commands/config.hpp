#pragma once

// The store conditions of one store, read and changed from the company screen. In company mode
// a store's settings live in the document as a copy of its tables, so each call rebuilds that
// store in memory, runs the same store data function the single-store commands run, and, for
// a method that writes, copies the tables back into the document. People, their memberships,
// wishes and duties belong to the document there, so the methods about them answer from it.

#include <cstdint>
#include <string_view>

#include "company/model/document.hpp"
#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace company::commands {

// A method outside the thirty, "save_" or not: the single-store screen's other commands have
// no meaning on a store copy.
inline constexpr std::string_view method_refused = "この操作は複数店舗の画面から行ってください";
inline constexpr std::string_view store_unchosen = "店舗を選んでください";

// The history label under which the caller saves a document a writing method changed.
inline constexpr std::string_view config_label = "店舗の条件を変更";

// What one "config" call did: the method's value, and whether the document now holds a new copy
// of the store (the caller then saves it under `config_label` and answers with the new
// revision; otherwise it saves nothing and answers with the unchanged one).
struct ConfigResult {
  util::json::Json value;
  bool changed = false;
};

// Whether a method writes: its name begins with "save_", "delete_", "add_", "rename_" or
// "set_". Says nothing about whether the method exists.
[[nodiscard]] bool writes(std::string_view method);

// The operation "config" on a loaded document: reads `storeId`, `method` and `args` from the
// payload (the argument error names the first missing or mistyped key), rebuilds that store in
// memory, runs the method, and after a writing method puts a fresh copy of the store in place of
// its branch (same position, the name following the store row). On any refusal the document is
// left exactly as it was. `year` and `month` are the month the company screen shows (the staff
// pairs of the scheduling rules are read through that month's plan). Saving is the caller's.
[[nodiscard]] Result<ConfigResult> config(Company& company, const util::json::Json& payload, std::int32_t year,
                                          std::uint32_t month);

// The method runner on a store already rebuilt in memory: `method` is matched exactly against
// the thirty names, its arguments are read from `args` in the method's order, its own checks run
// before the store data function. Never touches the document; the value is the method's result
// as JSON. Refusals are our sentences; database errors come back as SQLite's text for the
// command's error mapper (a role still named by the store's needs, say).
[[nodiscard]] Result<util::json::Json> config(db::Connection& store, std::string_view method, const util::json::Json& args,
                                              const Company& company, std::int64_t store_id, std::int32_t year,
                                              std::uint32_t month);

}  // namespace company::commands
