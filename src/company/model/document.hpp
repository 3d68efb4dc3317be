#pragma once

// The company document: everything that spans several stores, kept as one JSON text in the
// first store's database. Each store travels inside it as a copy of its store tables; people,
// duties, wishes, travel times, early patterns, the planning policy and the days actually
// worked belong to the company. Records are plain values; copying the document copies all.
//
// Every key is written, in field order, nulls included, so that writing a document that was
// read gives back the same text byte for byte. Reading is the record layer's strict reading:
// a key given twice, a fraction or a null where none may stand fails the whole document.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "company/model/actual_day.hpp"
#include "company/model/policy.hpp"
#include "db/staff.hpp"
#include "db/wishes.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace company {

// One dumped store table: its columns in declared order and its rows as scalars (null,
// integer, real, text) in column order.
struct Table {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::vector<util::json::Json>> rows;

  friend bool operator==(const Table&, const Table&) = default;
};

inline constexpr auto json_fields(std::type_identity<Table>) {
  using util::json::field;
  return std::tuple{field("name", &Table::name), field("columns", &Table::columns), field("rows", &Table::rows)};
}

// One store: its id (the store profile's number when it was imported), its name as the
// company screens show it, and its tables.
struct Branch {
  std::int64_t id = 0;
  std::string name;
  std::vector<Table> tables;

  friend bool operator==(const Branch&, const Branch&) = default;
};

inline constexpr auto json_fields(std::type_identity<Branch>) {
  using util::json::field;
  return std::tuple{field("id", &Branch::id), field("name", &Branch::name), field("tables", &Branch::tables)};
}

// A store a person may work at, with the roles there (role ids of that store's tables).
struct Membership {
  std::int64_t store_id = 0;
  std::vector<std::int64_t> role_ids;

  friend bool operator==(const Membership&, const Membership&) = default;
};

inline constexpr auto json_fields(std::type_identity<Membership>) {
  using util::json::field;
  return std::tuple{field("storeId", &Membership::store_id), field("roleIds", &Membership::role_ids)};
}

// A person of the company; the staff record's id is the person's id.
struct Person {
  db::Staff staff;
  std::int64_t home_store_id = 0;
  std::vector<Membership> memberships;
  std::optional<std::int64_t> max_month_minutes;
  std::optional<std::int64_t> max_early_count;
  bool conditions_confirmed = false;  // until then no duty of the person passes the check

  friend bool operator==(const Person&, const Person&) = default;
};

inline constexpr auto json_fields(std::type_identity<Person>) {
  using util::json::field;
  return std::tuple{field("staff", &Person::staff),
                    field("homeStoreId", &Person::home_store_id),
                    field("memberships", &Person::memberships),
                    field("maxMonthMinutes", &Person::max_month_minutes),
                    field("maxEarlyCount", &Person::max_early_count),
                    util::json::field_or_empty("conditionsConfirmed", &Person::conditions_confirmed)};
}

// Which staff row of which store belongs to which person.
struct SourceLink {
  std::int64_t store_id = 0;
  std::int64_t staff_id = 0;
  std::int64_t person_id = 0;

  friend bool operator==(const SourceLink&, const SourceLink&) = default;
};

inline constexpr auto json_fields(std::type_identity<SourceLink>) {
  using util::json::field;
  return std::tuple{field("storeId", &SourceLink::store_id), field("staffId", &SourceLink::staff_id),
                    field("personId", &SourceLink::person_id)};
}

// One planned duty. Times are minutes from midnight of `date`; the end may lie up to 2880.
struct Duty {
  std::int64_t id = 0;
  std::int64_t person_id = 0;
  std::int64_t store_id = 0;
  std::string date;
  std::optional<std::int64_t> pattern_id;  // none: times of its own
  std::string label;
  std::int64_t from_min = 0;
  std::int64_t to_min = 0;
  std::int64_t break_min = 0;
  std::int64_t break_start_min = 0;
  bool early = false;
  std::string rest_after = "none";  // "none", "next_day" or "after_end"
  bool locked = false;
  std::optional<std::string> late_task;  // "closing" or "cleaning"

  // The absolute minute (since 1970-01-01 00:00) until which the rest after the duty lasts:
  // "after_end" to the end of the day after the one that holds its last minute, "next_day" to
  // the end of the day after its start, otherwise its own end.
  [[nodiscard]] std::int64_t rest_until() const;

  // Whether the date, times, break and rest rule can stand at all: what a stored document must
  // hold of every duty, and the first thing the duty checks ask.
  [[nodiscard]] bool sound_times() const;

  friend bool operator==(const Duty&, const Duty&) = default;
};

inline constexpr auto json_fields(std::type_identity<Duty>) {
  using util::json::field;
  return std::tuple{field("id", &Duty::id),
                    field("personId", &Duty::person_id),
                    field("storeId", &Duty::store_id),
                    field("date", &Duty::date),
                    field("patternId", &Duty::pattern_id),
                    field("label", &Duty::label),
                    field("fromMin", &Duty::from_min),
                    field("toMin", &Duty::to_min),
                    field("breakMin", &Duty::break_min),
                    field("breakStartMin", &Duty::break_start_min),
                    field("early", &Duty::early),
                    field("restAfter", &Duty::rest_after),
                    field("locked", &Duty::locked),
                    field("lateTask", &Duty::late_task)};
}

// Travel minutes between two stores; the pair is unordered.
struct Travel {
  std::int64_t store_a = 0;
  std::int64_t store_b = 0;
  std::int64_t minutes = 0;

  friend bool operator==(const Travel&, const Travel&) = default;
};

inline constexpr auto json_fields(std::type_identity<Travel>) {
  using util::json::field;
  return std::tuple{field("storeA", &Travel::store_a), field("storeB", &Travel::store_b),
                    field("minutes", &Travel::minutes)};
}

// A store pattern whose duties count as early shifts.
struct EarlyPattern {
  std::int64_t store_id = 0;
  std::int64_t pattern_id = 0;

  friend bool operator==(const EarlyPattern&, const EarlyPattern&) = default;
};

inline constexpr auto json_fields(std::type_identity<EarlyPattern>) {
  using util::json::field;
  return std::tuple{field("storeId", &EarlyPattern::store_id), field("patternId", &EarlyPattern::pattern_id)};
}

// One entry of the document's history as the company screen lists it; not part of the document.
struct History {
  std::int64_t id = 0;
  std::string label;
  std::string made_at;  // "YYYY-MM-DD HH:MM:SS", local time

  friend bool operator==(const History&, const History&) = default;
};

inline constexpr auto json_fields(std::type_identity<History>) {
  using util::json::field;
  return std::tuple{field("id", &History::id), field("label", &History::label), field("madeAt", &History::made_at)};
}

struct Company {
  std::int64_t format = 2;  // 1: before actual days (none stored), 2: the current form
  std::int64_t revision = 0;
  std::int64_t next_id = 1;  // the id of the next new person or duty
  std::vector<Branch> stores;
  std::vector<Person> people;
  std::vector<SourceLink> sources;
  std::vector<Duty> duties;
  std::vector<db::DayWish> wishes;  // `staff_id` holds a person id
  std::int64_t default_travel_minutes = 30;
  std::vector<Travel> travel;
  std::vector<EarlyPattern> early_patterns;
  policy::PlanningPolicy planning_policy;
  std::optional<std::vector<ActualDay>> actual_days;  // none only in a format-1 document

  friend bool operator==(const Company&, const Company&) = default;
};

inline constexpr auto json_fields(std::type_identity<Company>) {
  using util::json::field;
  using C = Company;
  return std::tuple{field("format", &C::format),
                    field("revision", &C::revision),
                    field("nextId", &C::next_id),
                    field("stores", &C::stores),
                    field("people", &C::people),
                    field("sources", &C::sources),
                    field("duties", &C::duties),
                    field("wishes", &C::wishes),
                    field("defaultTravelMinutes", &C::default_travel_minutes),
                    field("travel", &C::travel),
                    field("earlyPatterns", &C::early_patterns),
                    util::json::field_or_empty("planningPolicy", &C::planning_policy),
                    field("actualDays", &C::actual_days)};
}

// The first person of the list with that id, or nullptr.
[[nodiscard]] const Person* find_person(const std::vector<Person>& people, std::int64_t id);

// The person a store's staff row belongs to: the first link of that store and row.
[[nodiscard]] std::optional<std::int64_t> person_of_source(const Company& company, std::int64_t store_id,
                                                           std::int64_t staff_id);

// Whether the document has a store with that id.
[[nodiscard]] bool has_store(const Company& company, std::int64_t id);

// Reads a stored document (the state row's body, or a history body). The failure text is the
// record layer's English one, for the caller to replace with its own sentence.
[[nodiscard]] Result<Company> company_from_json(std::string_view text);

// The stored form: compact, every key in field order.
[[nodiscard]] std::string company_to_json(const Company& company);

}  // namespace company
