#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "company/model/document.hpp"
#include "test_support/duty_fixture.hpp"

namespace test_support {

// A consistent document of one store (id 1, no tables) with `people` persons (ids 1..) and
// `duties` duties of person 1 on 2026-01-05 (ids following the persons'). Format 2 carries an
// empty list of actual days, format 1 none.
inline company::Company small_company(int people, int duties, std::int64_t format = 2) {
  company::Company doc;
  doc.format = format;
  doc.stores.push_back({1, "本店", {}});
  std::int64_t next = 1;
  for (int i = 0; i < people; ++i) {
    company::Person person;
    person.staff.id = next++;
    person.staff.name = "職員" + std::to_string(i + 1);
    person.home_store_id = 1;
    person.memberships.push_back({1, {}});
    person.conditions_confirmed = true;
    doc.people.push_back(person);
  }
  for (int i = 0; i < duties; ++i) {
    doc.duties.push_back(company_duty({.id = next++, .label = "早番", .pause = 60, .pause_start = 750}));
  }
  doc.next_id = next;
  if (format != 1) doc.actual_days.emplace();
  return doc;
}

}  // namespace test_support
