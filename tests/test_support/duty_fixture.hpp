#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "company/model/document.hpp"

namespace test_support {

// A duty of a company document, named field by field; what a test leaves out is a plain day
// duty of person 1 at store 1 on 2026-01-05, 9:00–17:00 without a break.
struct DutySpec {
  std::int64_t id = 0;
  std::int64_t person = 1;
  std::int64_t store = 1;
  std::string date = "2026-01-05";
  std::optional<std::int64_t> pattern = std::nullopt;
  std::string label = "勤務";
  std::int64_t from = 540;
  std::int64_t to = 1020;
  std::int64_t pause = 0;
  std::optional<std::int64_t> pause_start = std::nullopt;  // none: at the start of the duty
  bool early = false;
  std::string rest_after = "none";
  bool locked = false;
  std::optional<std::string> late_task = std::nullopt;
};

inline company::Duty company_duty(DutySpec spec) {
  company::Duty d;
  d.id = spec.id;
  d.person_id = spec.person;
  d.store_id = spec.store;
  d.date = std::move(spec.date);
  d.pattern_id = spec.pattern;
  d.label = std::move(spec.label);
  d.from_min = spec.from;
  d.to_min = spec.to;
  d.break_min = spec.pause;
  d.break_start_min = spec.pause_start.value_or(spec.from);
  d.early = spec.early;
  d.rest_after = std::move(spec.rest_after);
  d.locked = spec.locked;
  d.late_task = std::move(spec.late_task);
  return d;
}

}  // namespace test_support
