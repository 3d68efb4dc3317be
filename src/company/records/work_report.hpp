#pragma once

// The company's work report of one month: per person and date the planned and the effective
// blocks and the recorded day, the warnings about overlapping work, and the labour-law report
// of every person with his work in all stores added up. The cost report builds on the same
// per-store settings and the same labour-law report. Nothing here writes anything.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "company/model/document.hpp"
#include "db/cost.hpp"
#include "db/legal_settings.hpp"
#include "db/sqlite.hpp"
#include "legal/check.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace company::work {

// One row of the report: a person's day as planned, as counted on the basis, and as recorded.
struct WorkDay {
  std::int64_t person_id = 0;
  std::string date;
  std::vector<WorkBlock> planned;  // from the duties, in duty order
  std::vector<WorkBlock> blocks;   // the basis's blocks, by start and then store
  bool recorded = false;           // an actual day exists, whatever the basis
  std::optional<ActualDay> actual;
  std::string note;

  friend bool operator==(const WorkDay&, const WorkDay&) = default;
};

inline constexpr auto json_fields(std::type_identity<WorkDay>) {
  using util::json::field;
  return std::tuple{field("personId", &WorkDay::person_id), field("date", &WorkDay::date),
                    field("planned", &WorkDay::planned),    field("blocks", &WorkDay::blocks),
                    field("recorded", &WorkDay::recorded),  field("actual", &WorkDay::actual),
                    field("note", &WorkDay::note)};
}

// One store's rules for work and pay: its labour-law settings and its four premium rates.
struct Policy {
  db::legal::LegalSettings settings;
  db::cost::Rates rates;

  friend bool operator==(const Policy&, const Policy&) = default;
};

// Store id → its policy, every store of the document.
using Policies = std::map<std::int64_t, Policy>;

// Store id → its labour-law settings, the form `records` and `report_legal` read.
using SettingsMap = std::map<std::int64_t, db::legal::LegalSettings>;

// The text a date of the month begins with: "2025-04-" for April 2025.
[[nodiscard]] std::string month_prefix(std::int32_t year, std::uint32_t month);

// Reads each store's policy from the store rebuilt in memory. The first failure ends it: a
// rebuild's own sentence, or a database error already turned into the user's sentence.
[[nodiscard]] Result<Policies> policies(const std::vector<Branch>& stores);

// The settings part of the policies.
[[nodiscard]] SettingsMap settings_of(const Policies& policies);

// The month's labour-law report across stores: every person in the document's order, worked or
// not, checked once with his home store's settings over his records of every store. `records`
// may hold any dates; each person reads the months his home store's averaging and agreement year
// need (at least the month before) up to the month after.
[[nodiscard]] ::legal::check::LegalReport report_legal(const std::vector<Person>& people,
                                                     const std::vector<db::cost::WorkRecord>& records,
                                                     const SettingsMap& settings, std::int32_t year,
                                                     std::uint32_t month);

// The operation "work_report": reads the payload's "basis". The connection is not read; it keeps
// the reports' call the same as the other operations'. Refusals are their sentences; a store that
// cannot be read gives SQLite's text, for the command to map. Overlapping work is a warning here, not a
// refusal.
[[nodiscard]] Result<util::json::Json> report(db::Connection& conn, const Company& company,
                                              const util::json::Json& payload, std::int32_t year,
                                              std::uint32_t month);

}  // namespace company::work
