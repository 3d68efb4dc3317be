#pragma once

// The operations the dispatcher runs on the loaded document, one function each. They read their
// payload keys with `pick` in their fixed order, check, and change the document in memory; a
// refusal is one sentence and the caller then drops the document. They save nothing.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "company/model/document.hpp"
#include "company/model/payload.hpp"
#include "db/sqlite.hpp"
#include "util/result.hpp"

namespace company::commands {

// A refusal: one sentence for the user.
[[nodiscard]] inline Result<void> refuse(std::string_view text) { return util::fail(std::string(text)); }

[[nodiscard]] inline bool in(const std::vector<std::int64_t>& ids, std::int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The month the company screen shows.
struct Month {
  std::int32_t year = 0;
  std::uint32_t month = 0;

  // "YYYY-MM-": a date of the month begins with it.
  [[nodiscard]] std::string prefix() const;
  [[nodiscard]] std::uint32_t days() const;
  [[nodiscard]] Month previous() const;
};

// Stores and people.
[[nodiscard]] Result<void> add_store(Company& company, const Json& payload);
[[nodiscard]] Result<void> save_person(Company& company, const Json& payload);
[[nodiscard]] Result<void> bulk_people(Company& company, const Json& payload);
[[nodiscard]] Result<void> merge_people(Company& company, const Json& payload);

// Duties, wishes and the month. `undo` reads the history from the first store's database.
[[nodiscard]] Result<void> undo(db::Connection& conn, Company& company, const Json& payload);
// The number of copies that failed their check, for the notice.
[[nodiscard]] Result<std::int64_t> carry(Company& company, const Json& payload, Month month);
[[nodiscard]] Result<void> generate(Company& company, const Json& payload, Month month);
[[nodiscard]] Result<void> lock_month(Company& company, const Json& payload, Month month);
[[nodiscard]] Result<void> duty(Company& company, const Json& payload, Month month);
[[nodiscard]] Result<void> delete_duty(Company& company, const Json& payload);
[[nodiscard]] Result<void> wish(Company& company, const Json& payload);
[[nodiscard]] Result<void> rules(Company& company, const Json& payload, Month month);
[[nodiscard]] Result<void> planning_policy(Company& company, const Json& payload);
[[nodiscard]] Result<void> actual(Company& company, const Json& payload);
[[nodiscard]] Result<void> clear_actual(Company& company, const Json& payload);
[[nodiscard]] Result<void> wages(Company& company, const Json& payload);

inline constexpr std::string_view duty_unknown = "その勤務が見つかりません";
inline constexpr std::string_view person_unchosen = "職員を選んでください";

// The duty or person of that id in the document, or nullptr.
[[nodiscard]] Duty* find_duty(Company& company, std::int64_t id);
[[nodiscard]] Person* find_person(Company& company, std::int64_t id);
[[nodiscard]] const Person* find_person(const Company& company, std::int64_t id);

// "同じ日付に写しました。条件に合わない勤務は{n}件見送りました。"
[[nodiscard]] std::string carry_notice(std::int64_t failed);

}  // namespace company::commands
