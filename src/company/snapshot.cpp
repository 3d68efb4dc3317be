/*
 * Assembles the screen's state from two sources: the company document loaded through the caller's
 * connection, and a temporary in-memory database built from each branch of it. `snapshot` checks
 * the month, loads the document and computes the plans before it reads any store, then adds the
 * history and the month's share of duties and wishes. Each step returns at its first error, so one
 * unreadable store fails the whole snapshot.
 */
#include "company/snapshot.hpp"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "company/model/storage.hpp"

namespace company {

namespace {

// A database error of the store reads reaches the screen as the error mapper's sentence.
template <class T>
Result<T> mapped(Result<T> read) {
  // The error goes on unchanged, as does a successful value.
  if (!read) return util::fail(read.error());
  return read;
}

Result<StoreView> store_view(const Branch& branch, std::int32_t year, std::uint32_t month) {
  // All reads below use this rebuilt database, not the caller's connection. Only the calendar
  // depends on the year and month.
  auto conn = storage::materialize(branch);
  if (!conn) return util::fail(std::move(conn.error()));
  StoreView view;
  view.id = branch.id;
  view.name = branch.name;
  auto store = mapped(db::conditions::get_store(*conn));
  if (!store) return util::fail(std::move(store.error()));
  view.store = std::move(*store);
  auto roles = mapped(db::staff::list_roles(*conn));
  if (!roles) return util::fail(std::move(roles.error()));
  view.roles = std::move(*roles);
  auto patterns = mapped(db::conditions::list_patterns(*conn));
  if (!patterns) return util::fail(std::move(patterns.error()));
  view.patterns = std::move(*patterns);
  auto rules = mapped(db::scheduling::load(*conn));
  if (!rules) return util::fail(std::move(rules.error()));
  view.rules = std::move(*rules);
  auto needs = mapped(db::conditions::get_needs(*conn, "normal"));
  if (!needs) return util::fail(std::move(needs.error()));
  view.needs = std::move(*needs);
  auto calendar = mapped(db::conditions::list_calendar(*conn, year, month));
  if (!calendar) return util::fail(std::move(calendar.error()));
  view.calendar = std::move(*calendar);
  return view;
}

Result<std::vector<History>> newest_history(db::Connection& conn) {
  // Descending ids put the newest entry first, so the limit cuts off the oldest ones.
  auto rows =
      conn.query("SELECT id,label,made_at FROM company_history ORDER BY id DESC LIMIT ?1", storage::history_kept);
  if (!rows) return util::fail(rows.error());
  std::vector<History> history;
  auto walked = rows->each([&](const db::Statement& row) {
    history.push_back(History{row.int64(0), row.text(1), row.text(2)});
  });
  // The walk can fail after some rows have been collected; those are dropped with the error.
  if (!walked) return util::fail(walked.error());
  return history;
}

}  // namespace

Result<Snapshot> snapshot(db::Connection& conn, std::int32_t year, std::uint32_t month) {
  if (year < 2000 || year > 2100 || month < 1 || month > 12) return util::fail(std::string(month_refused));
  auto loaded = storage::load(conn);
  if (!loaded) return util::fail(std::move(loaded.error()));
  // Two levels to test: the load itself may fail, or succeed and find no company document.
  if (!*loaded) return util::fail(std::string(not_started));
  // Refers into `loaded`, which must therefore stay alive and unmoved to the end; the fields below
  // are copied out of it.
  const Company& doc = **loaded;
  auto plans = planning::plans(doc, year, month);
  if (!plans) return util::fail(std::move(plans.error()));
  // Zero padding makes this match the stored dates: year 2025 and month 4 give "2025-04-".
  const std::string prefix = fmt::format("{:04}-{:02}-", year, month);

  Snapshot out;
  out.revision = doc.revision;
  for (const auto& branch : doc.stores) {
    auto view = store_view(branch, year, month);
    if (!view) return util::fail(std::move(view.error()));
    out.stores.push_back(std::move(*view));
  }
  auto history = newest_history(conn);
  if (!history) return util::fail(std::move(history.error()));
  out.history = std::move(*history);

  out.people = doc.people;
  for (const auto& duty : doc.duties)
    if (duty.date.starts_with(prefix)) out.duties.push_back(duty);
  for (const auto& wish : doc.wishes)
    if (wish.date.starts_with(prefix)) out.wishes.push_back(wish);
  out.default_travel_minutes = doc.default_travel_minutes;
  out.travel = doc.travel;
  out.early_patterns = doc.early_patterns;
  out.planning_policy = doc.planning_policy;
  // Issues and coverage share the plans computed above, while the summaries work from the document
  // alone.
  out.issues = planning::issues(doc, *plans, year, month);
  out.summaries = planning::summary(doc, year, month);
  out.coverage = planning::coverage(doc, *plans);
  return out;
}

}  // namespace company
