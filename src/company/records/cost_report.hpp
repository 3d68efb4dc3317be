#pragma once

// The company's labour cost of one month: each person priced once, by his home store's rates
// and overtime threshold, over his work in every store, and his total then split over the
// stores he worked at so that the parts add up to it exactly. Stores that lock their costs
// behind a PIN must be opened with it first. Nothing here writes anything.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "company/model/document.hpp"
#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace company::work {

inline constexpr std::string_view pin_refused = "{}の暗証番号を確認してください";
inline constexpr std::string_view cost_overlap_refused =
    "{} 二重計上を防ぐため、人件費は重複を直してから表示します。";

// The part of one person's cost given to one store.
struct StoreAllocation {
  std::int64_t person_id = 0;
  std::int64_t minutes = 0;  // his work at the store in the month
  std::int64_t days = 0;     // dates with at least one minute of his work there
  std::int64_t total = 0;    // yen

  friend bool operator==(const StoreAllocation&, const StoreAllocation&) = default;
};

inline constexpr auto json_fields(std::type_identity<StoreAllocation>) {
  using util::json::field;
  return std::tuple{field("personId", &StoreAllocation::person_id), field("minutes", &StoreAllocation::minutes),
                    field("days", &StoreAllocation::days), field("total", &StoreAllocation::total)};
}

// One store's share of the month.
struct StoreCost {
  std::int64_t store_id = 0;
  std::int64_t minutes = 0;
  std::int64_t total = 0;
  std::vector<StoreAllocation> staff;  // in the document's order of people

  friend bool operator==(const StoreCost&, const StoreCost&) = default;
};

inline constexpr auto json_fields(std::type_identity<StoreCost>) {
  using util::json::field;
  return std::tuple{field("storeId", &StoreCost::store_id), field("minutes", &StoreCost::minutes),
                    field("total", &StoreCost::total), field("staff", &StoreCost::staff)};
}

// Splits `total` in proportion to `minutes` (one entry per store, in ascending store id), by the
// largest remainder: each part is the floor of its exact share, and the yen left over go one each
// to the largest remainders, the earlier entry first among equals. The parts always sum to
// `total`; with fewer than one minute in all every part is 0.
[[nodiscard]] std::vector<std::int64_t> split_total(std::int64_t total, const std::vector<std::int64_t>& minutes);

// Every store whose costs are locked must be opened by its PIN, taken from the payload's "pins"
// (store id in decimal → PIN text; anything else counts as the empty PIN). A store locked without
// a stored PIN opens without one. The first store refused ends the check with its name in
// `pin_refused`; a store that cannot be read gives SQLite's text (the command maps it). Also run by the
// wage operation before it changes a person's wages.
[[nodiscard]] Result<void> check_pins(const Company& company, const util::json::Json& payload);

// The operation "cost_report": the PINs first, then the payload's "basis". Work overlapping
// within the month before to the month after refuses the whole report, since it would be paid
// twice. The connection is not read; it keeps the reports' call the same as the other
// operations'.
[[nodiscard]] Result<util::json::Json> costs(db::Connection& conn, const Company& company,
                                             const util::json::Json& payload, std::int32_t year,
                                             std::uint32_t month);

}  // namespace company::work
