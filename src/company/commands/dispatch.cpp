#include "company/commands/dispatch.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "company/commands/config.hpp"
#include "company/commands/operations.hpp"
#include "company/model/storage.hpp"
#include "company/records/cost_report.hpp"
#include "company/records/work_report.hpp"
#include "company/snapshot.hpp"

namespace company::commands {

namespace {

const OpInfo* find_op(std::string_view name) {
  auto it = std::find_if(operations.begin(), operations.end(), [&](const OpInfo& o) { return o.name == name; });
  return it == operations.end() ? nullptr : &*it;
}

Result<Json> month_snapshot(db::Connection& conn, Month month) {
  auto snap = snapshot(conn, month.year, month.month);
  if (!snap) return util::fail(std::move(snap.error()));
  return json(*snap);
}

// The change itself, on the document in memory. Carry's count of copies left out comes back
// through `failed`.
Result<void> change(CompanyOp op, db::Connection& conn, Company& company, const Json& payload, Month month,
                    std::int64_t& failed) {
  switch (op) {
    case CompanyOp::undo: return undo(conn, company, payload);
    case CompanyOp::carry: {
      auto count = carry(company, payload, month);
      if (!count) return util::fail(std::move(count.error()));
      failed = *count;
      return {};
    }
    case CompanyOp::generate: return generate(company, payload, month);
    case CompanyOp::lock_month: return lock_month(company, payload, month);
    case CompanyOp::add_store: return add_store(company, payload);
    case CompanyOp::save_person: return save_person(company, payload);
    case CompanyOp::bulk_people: return bulk_people(company, payload);
    case CompanyOp::merge_people: return merge_people(company, payload);
    case CompanyOp::duty: return duty(company, payload, month);
    case CompanyOp::delete_duty: return delete_duty(company, payload);
    case CompanyOp::wish: return wish(company, payload);
    case CompanyOp::rules: return rules(company, payload, month);
    case CompanyOp::planning_policy: return planning_policy(company, payload);
    case CompanyOp::actual: return actual(company, payload);
    case CompanyOp::clear_actual: return clear_actual(company, payload);
    case CompanyOp::wages: return wages(company, payload);
    case CompanyOp::snapshot:
    case CompanyOp::work_report:
    case CompanyOp::cost_report:
    case CompanyOp::config: break;
  }
  return util::fail(std::string(op_unknown));
}

}  // namespace

Result<Json> dispatch(db::Connection& conn, std::string_view op, const Json& payload, std::int32_t year,
                      std::uint32_t month, std::optional<std::int64_t> revision) {
  if (year < 2000 || year > 2100 || month < 1 || month > 12) return util::fail(std::string(month_refused));
  const Month open{year, month};
  if (op == "snapshot") return month_snapshot(conn, open);

  auto loaded = storage::load(conn);
  if (!loaded) return util::fail(std::move(loaded.error()));
  if (!*loaded) return util::fail(std::string(not_enabled));
  Company company = std::move(**loaded);
  if (op == "work_report") return work::report(conn, company, payload, year, month);
  if (op == "cost_report") return work::costs(conn, company, payload, year, month);

  if (!revision) return util::fail(std::string(revision_missing));
  if (*revision != company.revision) return util::fail(std::string(revision_stale));
  const OpInfo* info = find_op(op);
  if (info == nullptr) return util::fail(std::string(op_unknown));

  if (info->op == CompanyOp::config) {
    auto done = config(company, payload, year, month);
    if (!done) return util::fail(std::move(done.error()));
    if (done->changed) {
      if (auto saved = storage::save(conn, company, *revision, config_label); !saved) {
        return util::fail(std::move(saved.error()));
      }
    }
    Json reply = Json::object();
    reply["value"] = std::move(done->value);
    reply["revision"] = company.revision;
    return reply;
  }

  std::int64_t failed = 0;
  if (auto changed = change(info->op, conn, company, payload, open, failed); !changed) {
    return util::fail(std::move(changed.error()));
  }
  if (auto saved = storage::save(conn, company, *revision, info->label); !saved) {
    return util::fail(std::move(saved.error()));
  }
  auto reply = month_snapshot(conn, open);
  if (!reply) return reply;
  if (info->op == CompanyOp::carry) (*reply)["notice"] = carry_notice(failed);
  return reply;
}

}  // namespace company::commands
