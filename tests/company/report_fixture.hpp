/*
 * Builds small company documents for tests out of stores, people and duties. Each store is set up
 * in its own in-memory database and then captured as a branch, so its settings pass through the
 * real save functions; people and duties are plain values, tied to stores and to one another by
 * the ids the caller picks. The last builder assembles these parts and fills in the document's own
 * fields, without checking that the ids match.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "company/model/document.hpp"
#include "company/model/storage.hpp"
#include "db/legal_settings.hpp"
#include "db/store.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/duty_fixture.hpp"

namespace report_fixture {

// A store copy with its own labour-law settings and, when `pin` is given, its costs locked
// ("" locks without a PIN).
inline company::Branch branch(std::int64_t id, const std::string& name,
                                  const std::vector<db::legal::Pair>& settings = {},
                                  const std::optional<std::string>& pin = std::nullopt) {
  auto conn = test_support::memory_store();
  db::conditions::Store row;
  row.name = name;
  EXPECT_TRUE(db::conditions::save_store(conn, row).has_value());
  EXPECT_TRUE(db::legal::set_many(conn, settings).has_value());
  if (pin) {
    const auto given = pin->empty() ? std::nullopt : pin;
    EXPECT_TRUE(db::conditions::set_cost_lock(conn, true, given).has_value());
  }
  auto copy = company::storage::capture(conn, id);
  EXPECT_TRUE(copy.has_value());
  // A failed EXPECT does not stop the test, so the failure is recorded and an empty branch is
  // returned in place of the absent value.
  return copy.value_or(company::Branch{});
}

inline company::Person person(std::int64_t id, std::int64_t home, std::optional<std::int64_t> hourly) {
  company::Person p;
  p.staff.id = id;
  p.staff.name = "職員" + std::to_string(id);
  p.staff.hourly_wage = hourly;
  p.home_store_id = home;
  p.memberships.push_back({home, {}});
  p.conditions_confirmed = true;
  return p;
}

inline company::Duty duty(std::int64_t id, std::int64_t person, std::int64_t store, const std::string& date,
                              std::int64_t from, std::int64_t to, std::int64_t pause = 0) {
  return test_support::company_duty(
      {.id = id, .person = person, .store = store, .date = date, .label = "日勤", .from = from, .to = to, .pause = pause});
}

// The refusal's text, or "" when there was none.
template <class T>
std::string error_of(const Result<T>& result) {
  return result ? std::string() : result.error();
}

inline company::Company company(std::vector<company::Branch> stores, std::vector<company::Person> people,
                                    std::vector<company::Duty> duties = {}) {
  company::Company doc;
  doc.revision = 7;
  doc.stores = std::move(stores);
  doc.people = std::move(people);
  doc.duties = std::move(duties);
  // Ids taken from here on stay clear of those a test gives its duties, as long as the test's own
  // ids are below 1000.
  doc.next_id = 1000;
  doc.actual_days.emplace();
  return doc;
}

}  // namespace report_fixture
