#pragma once

// The one entry of every company operation: the company screen names an operation, the month
// it shows, a payload and the revision it last saw; the dispatcher checks the month, loads the
// document, refuses a stale screen, runs the operation on the document in memory, saves it
// once under the operation's history label and answers with the month's snapshot.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "company/model/document.hpp"
#include "company/model/payload.hpp"
#include "company/model/storage.hpp"
#include "db/needs.hpp"
#include "db/sqlite.hpp"
#include "util/result.hpp"

namespace company::commands {

// The operations the company screen can send, in the order of their table.
enum class CompanyOp {
  snapshot,
  work_report,
  cost_report,
  config,
  undo,
  carry,
  generate,
  lock_month,
  add_store,
  save_person,
  bulk_people,
  merge_people,
  duty,
  delete_duty,
  wish,
  rules,
  planning_policy,
  actual,
  clear_actual,
  wages,
};

struct OpInfo {
  CompanyOp op;
  std::string_view name;   // as the screen sends it, matched exactly
  std::string_view label;  // the history label of a change; empty for the reading ones
};

inline constexpr std::array<OpInfo, 20> operations = {{
    {CompanyOp::snapshot, "snapshot", ""},
    {CompanyOp::work_report, "work_report", ""},
    {CompanyOp::cost_report, "cost_report", ""},
    {CompanyOp::config, "config", "店舗の条件を変更"},
    {CompanyOp::undo, "undo", "操作を取り消す"},
    {CompanyOp::carry, "carry", "前月の配置を写す"},
    {CompanyOp::generate, "generate", "シフトを自動作成"},
    {CompanyOp::lock_month, "lock_month", "月の勤務の固定を変更"},
    {CompanyOp::add_store, "add_store", "店舗を追加"},
    {CompanyOp::save_person, "save_person", "職員の条件を変更"},
    {CompanyOp::bulk_people, "bulk_people", "名簿をまとめて登録"},
    {CompanyOp::merge_people, "merge_people", "同じ職員として統合"},
    {CompanyOp::duty, "duty", "勤務を変更"},
    {CompanyOp::delete_duty, "delete_duty", "勤務を外す"},
    {CompanyOp::wish, "wish", "希望休・時間の希望を変更"},
    {CompanyOp::rules, "rules", "移動時間と早出の設定を変更"},
    {CompanyOp::planning_policy, "planning_policy", "本部のシフト作成条件を変更"},
    {CompanyOp::actual, "actual", "勤務実績を変更"},
    {CompanyOp::clear_actual, "clear_actual", "実績を予定どおりに戻す"},
    {CompanyOp::wages, "wages", "人件費の設定を変更"},
}};

inline constexpr std::string_view month_refused = "その年月は開けません。「前の月」「次の月」で移動してください。";
inline constexpr std::string_view not_enabled = "複数店舗の管理を先に開始してください";
inline constexpr std::string_view revision_missing = "画面を読み直してから操作してください";
inline constexpr std::string_view revision_stale = storage::stale_text;
inline constexpr std::string_view op_unknown = "その操作は使用できません";
inline constexpr std::string_view date_refused = "日付を確認してください";

// Runs one operation on the first store's database, which the caller has locked for the whole
// call. The value is the month's snapshot (with `notice` for "carry"), a report, or the
// store method's `ConfigReply`; an error is a Japanese sentence of ours, or a database or
// conversion text for the command's error mapper. A refused call stores nothing.
//
// The operation "config" is handed to the store-method runner with the store rebuilt in memory:
//   Result<Json> config(Connection& store, std::string_view method, const Json& args,
//                       const Company& company, std::int64_t store_id, std::int32_t year,
//                       std::uint32_t month)
// and the dispatcher captures and saves the store after a writing method.
[[nodiscard]] Result<Json> dispatch(db::Connection& conn, std::string_view op, const Json& payload, std::int32_t year,
                                    std::uint32_t month, std::optional<std::int64_t> revision);

// What a stored person must meet, the first failure as its sentence. `stored` is the person as
// the document holds it now (none for a new one), whose name, if left as it is, may keep a length
// from before the name bound. Each membership's store is rebuilt to list its roles; a database
// error comes back as SQLite's text.
[[nodiscard]] Result<void> check_person(const Person& person, const std::vector<Branch>& stores,
                                        const Person* stored);

// Need cells of one store rebuilt in memory: counts 0 to 300, roles and patterns of the store.
[[nodiscard]] Result<void> check_needs(db::Connection& store, const std::vector<db::conditions::NeedCell>& cells);

// The date check of the operations that name a day: a real date, written YYYY-MM-DD.
[[nodiscard]] Result<void> editable_date(std::string_view date);

}  // namespace company::commands
