/*
 * Joins the names by which commands are called to the functions that carry them out. An entry
 * pairs a name with a handler built by `make` from the function and a list of parameter
 * descriptions: shared things such as the database first, then the JSON arguments by key and C++
 * type. Rules from `lib/arguments.hpp` come in two ways, either given beside an argument's key or
 * attached to the members of the record type being read. The table is filled once, on the first
 * call, and is read-only afterwards.
 */
#include "lib/command_table.hpp"

#include "lib/commands/backups.hpp"
#include "lib/commands/company.hpp"
#include "lib/commands/company_output.hpp"
#include "lib/commands/conditions.hpp"
#include "lib/commands/diagnose.hpp"
#include "lib/commands/making.hpp"
#include "lib/commands/output.hpp"
#include "lib/commands/plan.hpp"
#include "lib/commands/records.hpp"
#include "lib/commands/replacement.hpp"
#include "lib/commands/roster.hpp"
#include "lib/commands/shell.hpp"
#include "lib/commands/staffing.hpp"
#include "lib/commands/store_staff.hpp"
#include "lib/commands/update.hpp"

namespace lib {

using namespace handler;  // NOLINT: the table reads best with the parameter kinds unqualified

// The reference stays good until the program ends, since it names a function-local static. The
// language makes its first initialisation happen once even when several threads call together, so
// callers need no lock and no set-up call.
const std::vector<Command>& command_table() {
  // The lambda is called on the spot, which lets the vector be filled step by step and still end
  // up const.
  static const std::vector<Command> table = [] {
    std::vector<Command> t;
    // A generic lambda because the functions and parameter lists all differ in type; `make` turns
    // each into the one form a `Command` holds. The name is given twice, as the entry's key and to
    // the handler. Nothing here compares it with earlier names, so keeping names unique is up to
    // whoever adds a line.
    auto add = [&t](std::string_view name, auto fn, auto... params) {
      t.push_back({name, make(name, fn, params...)});
    };
    // Start-up, manual and storage.
    add("startup_trouble", commands::startup_trouble, UseStartup{});
    add("startup_notice", commands::startup_notice, UseDb{});
    add("open_manual", commands::open_manual, UseApp{}, opt<std::string>("mode"));
    add("storage_info", commands::storage_info, UseDb{});
    // Backups and store profiles.
    add("make_backup", commands::make_backup, UseDb{}, arg<std::string>("path"));
    add("backup_file_name", commands::backup_file_name, UseDb{});
    add("list_auto_backups", commands::list_auto_backups, UseDb{}, UseRoot{});
    // Takes no database or application parameter, only the path, so the command works from the
    // file it is given.
    add("check_backup", commands::check_backup, arg<std::string>("path"));
    add("restore_backup", commands::restore_backup, UseDb{}, UseRoot{}, arg<std::string>("path"));
    add("list_store_profiles", commands::list_store_profiles, UseDb{});
    add("create_store_profile", commands::create_store_profile, UseDb{}, arg<std::string>("name"));
    add("switch_store_profile", commands::switch_store_profile, UseDb{}, arg<std::int64_t>("id"));
    // Company mode.
    add("company_status", commands::company_status, UseDb{});
    add("company_enable", commands::company_enable, UseDb{});
    // The year and month are signed 64-bit here, unlike the 32-bit pair in the other entries. The
    // payload stays raw JSON, so its type fixes no fields and whatever they must hold has to be
    // tested in the command.
    add("company_command", commands::company_command, UseDb{}, arg<std::string>("op"), arg<std::int64_t>("year"),
        arg<std::int64_t>("month"), opt<util::json::Json>("payload"), opt<std::int64_t>("revision"));
    add("company_print", commands::company_print, UseDb{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"),
        arg<std::string>("kind"), arg<std::vector<std::int64_t>>("storeIds"), opt<std::int64_t>("personId"));
    add("company_export", commands::company_export, UseDb{}, UseApp{}, arg<std::int32_t>("year"),
        arg<std::uint32_t>("month"), arg<std::string>("kind"), arg<std::vector<std::int64_t>>("storeIds"),
        opt<std::int64_t>("personId"), arg<std::string>("path"));
    add("company_jinjer_csv", commands::company_jinjer_csv, UseDb{}, arg<std::int32_t>("year"),
        arg<std::uint32_t>("month"), arg<std::int64_t>("storeId"), arg<std::string>("templatePath"),
        arg<std::string>("path"));
    // Store, roles and staff.
    add("get_store", commands::get_store, UseDb{});
    // An object without "hasPin" still reads, because `read_loose` fills it in, but one with
    // "hasPin" set to null is refused. The opening times must then lie in 0 to 4319 (1440 + 2820 +
    // 59).
    add("save_store", commands::save_store, UseDb{}, arg<db::conditions::Store>("store"));
    add("set_setup_step", commands::set_setup_step, UseDb{}, arg<std::int64_t>("step"));
    add("list_roles", commands::list_roles, UseDb{});
    add("add_role", commands::add_role, UseDb{}, arg<std::string>("name"));
    add("rename_role", commands::rename_role, UseDb{}, arg<std::int64_t>("id"), arg<std::string>("name"));
    add("delete_role", commands::delete_role, UseDb{}, arg<std::int64_t>("id"));
    add("set_role_active", commands::set_role_active, UseDb{}, arg<std::int64_t>("id"), arg<bool>("active"));
    add("role_usage", commands::role_usage, UseDb{}, arg<std::int64_t>("id"));
    add("list_staff", commands::list_staff, UseDb{}, arg<bool>("includeRetired"));
    // The rules sit on the members of `StaffInput`, so none is named here. A wage of -1 passes
    // them and is left to the command, while a role id of 0 is refused with its place in the list.
    add("save_staff", commands::save_staff, UseDb{}, arg<db::StaffInput>("input"));
    add("clear_sample_staff", commands::clear_sample_staff, UseDb{});
    // Conditions, wishes and settings.
    add("list_patterns", commands::list_patterns, UseDb{});
    // Start and end are each held to 0 to 4319 but not compared with each other. A duty from 22:00
    // to 06:00 the next day comes as 1320 and 1800, and both pass.
    add("save_pattern", commands::save_pattern, UseDb{}, arg<db::conditions::PatternInput>("pattern"));
    add("delete_pattern", commands::delete_pattern, UseDb{}, arg<std::int64_t>("id"));
    add("pattern_in_use", commands::pattern_in_use, UseDb{}, arg<std::int64_t>("id"));
    add("get_needs", commands::get_needs, UseDb{}, arg<std::string>("dayKind"));
    // Only "normal", "busy" and "quiet" pass, since needs are stored under this text. Reading
    // them, just above, has no such rule because an unknown kind there stores nothing.
    add("save_needs", commands::save_needs, UseDb{}, arg<std::string>("dayKind", arguments::day_kind),
        arg<std::vector<db::conditions::NeedCell>>("cells"));
    add("get_need_override", commands::get_need_override, UseDb{}, arg<std::string>("date"));
    // A text such as "2024-02-30" is refused before the command runs, and is quoted in the refusal
    // because the date rule has `show` set.
    add("save_need_override", commands::save_need_override, UseDb{}, arg<std::string>("date", arguments::date),
        arg<std::vector<db::conditions::NeedCell>>("cells"));
    add("list_calendar", commands::list_calendar, UseDb{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"));
    // Accepts "closed" and "open" besides the three kinds that needs can have, so the two rules
    // can't be swapped.
    add("save_calendar_day", commands::save_calendar_day, UseDb{}, arg<std::string>("date", arguments::date),
        arg<std::string>("kind", arguments::calendar_kind), arg<std::string>("note"));
    add("list_wishes", commands::list_wishes, UseDb{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"));
    add("set_wish", commands::set_wish, UseDb{}, arg<db::DayWish>("wish"));
    add("clear_wish", commands::clear_wish, UseDb{}, arg<std::int64_t>("staffId"), arg<std::string>("date"));
    add("list_coverage_groups", commands::list_coverage_groups, UseDb{});
    add("save_coverage_group", commands::save_coverage_group, UseDb{}, arg<db::CoverageGroupInput>("group"));
    add("delete_coverage_group", commands::delete_coverage_group, UseDb{}, arg<std::int64_t>("id"));
    add("get_scheduling_rules", commands::get_scheduling_rules, UseDb{});
    // `SchedulingRules` has no `rules` specialisation, so only its JSON form is checked before the
    // command. A bound on one of its members would go in `lib/arguments.hpp`, beside the others.
    add("save_scheduling_rules", commands::save_scheduling_rules, UseDb{}, arg<db::SchedulingRules>("rules"));
    add("get_legal_settings", commands::get_legal_settings, UseDb{});
    // One unknown key refuses the whole list before the command starts, so no earlier pair is
    // saved on its own. The values are not tested here.
    add("save_legal_settings", commands::save_legal_settings, UseDb{}, arg<std::vector<db::legal::Pair>>("pairs"));
    add("set_cost_lock", commands::set_cost_lock, UseDb{}, arg<bool>("on"), opt<std::string>("pin"));
    add("check_pin", commands::check_pin, UseDb{}, arg<std::string>("pin"));
    // Planning.
    add("staffing_detail", commands::staffing_detail, UseDb{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"));
    // The date comes separately from the year and month, and nothing at this level requires it to
    // fall within them.
    add("day_summary", commands::day_summary, UseDb{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"),
        arg<std::string>("date"));
    add("diagnose_before", commands::diagnose_before, UseDb{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"));
    add("build_plan_input", commands::build_plan_input, UseDb{}, arg<std::int32_t>("year"),
        arg<std::uint32_t>("month"));
    // Making the roster.
    add("make_shift", commands::make_shift, UseDb{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"));
    add("carry_last_month", commands::carry_last_month, UseDb{}, arg<std::int32_t>("year"),
        arg<std::uint32_t>("month"));
    add("carry_preview", commands::carry_preview, UseDb{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"));
    // Roster editing and month backups.
    add("replacement_candidates", commands::replacement_candidates, UseDb{}, arg<std::int32_t>("year"),
        arg<std::uint32_t>("month"), arg<std::string>("date"), arg<std::int64_t>("patternId"),
        arg<std::vector<std::int64_t>>("roleIds"));
    add("set_assignment", commands::set_assignment, UseDb{}, arg<db::Assignment>("assignment"));
    add("clear_assignment", commands::clear_assignment, UseDb{}, arg<std::int64_t>("staffId"),
        arg<std::string>("date"));
    add("list_assignments", commands::list_assignments, UseDb{}, arg<std::int32_t>("year"),
        arg<std::uint32_t>("month"));
    add("diagnose_current", commands::diagnose_current, UseDb{}, arg<std::int32_t>("year"),
        arg<std::uint32_t>("month"));
    add("list_shift_backups", commands::list_shift_backups, UseDb{}, arg<std::int32_t>("year"),
        arg<std::uint32_t>("month"));
    add("restore_shift_backup", commands::restore_shift_backup, UseDb{}, arg<std::int64_t>("backupId"));
    // The roster as a page, a picture, a document and a workbook.
    add("shift_svg", commands::shift_svg, UseDb{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"));
    add("preview_shift", commands::preview_shift, UseDb{}, UseApp{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"));
    add("export_shift", commands::export_shift, UseDb{}, UseApp{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"),
        arg<std::string>("kind"), arg<std::string>("path"));
    // Work records and reports.
    add("set_actual", commands::set_actual, UseDb{}, arg<db::ActualWork>("actual"));
    add("clear_actual", commands::clear_actual, UseDb{}, arg<std::int64_t>("staffId"), arg<std::string>("date"));
    add("list_actual", commands::list_actual, UseDb{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"));
    add("work_report", commands::work_report, UseDb{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"),
        arg<std::string>("basis"));
    add("legal_report", commands::legal_report, UseDb{}, arg<std::int32_t>("year"), arg<std::uint32_t>("month"),
        arg<std::string>("basis"));
    add("get_wage_rates", commands::get_wage_rates, UseDb{});
    // Updates.
    add("update_state", commands::update_state, UseDb{}, UseApp{});
    add("update_checked", commands::update_checked, UseDb{}, opt<std::string>("found"));
    add("set_update_check", commands::set_update_check, UseDb{}, arg<bool>("on"));
    add("apply_update", commands::apply_update, UseDb{}, UseApp{});
    return t;
  }();
  return table;
}

}  // namespace lib
