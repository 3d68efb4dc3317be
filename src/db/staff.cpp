/*
 * Stores and loads staff members and job roles through parameterised SQL, passing each database
 * error on to the caller as a Result. Saving a member takes two calls: check_input, which needs no
 * connection, vets and cleans the input, and save_staff then writes it without testing it again.
 * Reading runs the other way: list_staff turns rows into records and then joins the role links to
 * them in memory. The role functions are thin statements that leave rules such as unique names and
 * a last active role to the caller, offering queries to test them with.
 */
#include "db/staff.hpp"

#include <array>
#include <unordered_map>
#include <utility>

#include "db/sort_order.hpp"
#include "util/text.hpp"

namespace db::staff {

namespace {

// Only the seven weekday bits mean anything; higher bits are dropped rather than refused.
constexpr std::int64_t week_bits = 127;

// Ties a field to the label used in its error message, so that one loop in check_input covers all
// of them. A new optional number that must not be negative needs only a new table row.
struct NonNegative {
  std::string_view label;
  std::optional<std::int64_t> StaffInput::*member;
};

// In the order the user is told about them.
constexpr std::array<NonNegative, 7> non_negative{{
    {"希望の勤務日数", &StaffInput::desired_days},
    {"希望の勤務時間", &StaffInput::desired_hours},
    {"続けて出られる日数", &StaffInput::max_consecutive},
    {"時給", &StaffInput::hourly_wage},
    {"月給", &StaffInput::monthly_wage},
    {"交通費", &StaffInput::commute_fee},
    {"手当", &StaffInput::allowance},
}};

// The column order is a contract with read_staff_row, which reads by position from 0 (id) to 18
// (sort_order), so change both together. The trailing space lets list_staff append WHERE or ORDER
// BY directly.
constexpr std::string_view select_staff =
    "SELECT id, name, employment, status, started_on, birthday, available_weekdays, weekly_hours, "
    "available_from, available_to, fixed_weekdays, desired_days, desired_hours, max_consecutive, "
    "hourly_wage, monthly_wage, commute_fee, allowance, sort_order FROM staff ";

// Leaves role_ids empty, since the links live in another table; list_staff fills them in
// afterwards.
Result<Staff> read_staff_row(const Statement& row) {
  Staff s;
  s.id = row.get<std::int64_t>(0);
  s.name = row.get<std::string>(1);
  s.employment = row.get<std::string>(2);
  s.status = row.get<std::string>(3);
  s.started_on = row.get<std::optional<std::string>>(4);
  s.birthday = row.get<std::optional<std::string>>(5);
  s.available_weekdays = row.get<std::int64_t>(6);
  // NULL means no weekly hours were given and leaves the optional empty. The 7 in the error text
  // is this column's index and has to move with it.
  if (auto text = row.get<std::optional<std::string>>(7)) {
    auto week = util::json::read_text<WeeklyHours>(*text);
    // A stored text that does not read is a fault of the column, reported like any other
    // value the database layer cannot convert.
    if (!week) return util::fail("Conversion error from type Text at index: 7, " + week.error());
    s.weekly_hours = std::move(*week);
  }
  s.available_from = row.get<std::optional<std::int64_t>>(8);
  s.available_to = row.get<std::optional<std::int64_t>>(9);
  s.fixed_weekdays = row.get<std::int64_t>(10);
  s.desired_days = row.get<std::optional<std::int64_t>>(11);
  s.desired_hours = row.get<std::optional<std::int64_t>>(12);
  s.max_consecutive = row.get<std::optional<std::int64_t>>(13);
  s.hourly_wage = row.get<std::optional<std::int64_t>>(14);
  s.monthly_wage = row.get<std::optional<std::int64_t>>(15);
  s.commute_fee = row.get<std::optional<std::int64_t>>(16);
  s.allowance = row.get<std::optional<std::int64_t>>(17);
  s.sort_order = row.get<std::int64_t>(18);
  return s;
}

}  // namespace

// An empty name passes here, so emptiness needs its own test. With a stored name of 90 characters,
// the same 90 still pass, but an edit down to 85 is refused because it is neither within 80 nor
// unchanged.
bool name_ok(std::string_view name, std::optional<std::string_view> stored) {
  // Unlike the bound, a control character is never kept: it breaks every page the name is on.
  if (util::holds_control(name)) return false;
  if (util::code_points(name) <= name_max_chars) return true;
  return stored && util::trim(name) == util::trim(*stored);
}

// The name comes back untrimmed, which suits its use as `stored` in name_ok, where both sides are
// trimmed before comparing.
Result<std::string> staff_name(Connection& conn, std::int64_t staff_id) {
  return conn.one<std::string>("SELECT name FROM staff WHERE id = ?1", staff_id);
}

Result<StaffInput> check_input(const StaffInput& input) {
  if (util::trim(input.name).empty()) return util::fail("名前を入れてください");
  if (!input.id && !name_ok(input.name, std::nullopt)) return util::fail(std::string(name_length_refused));
  // Equal values are refused as well: 9 to 18 passes, 18 to 9 and 9 to 9 do not. When only one end
  // is given there is nothing to compare.
  if (input.available_from && input.available_to && *input.available_from >= *input.available_to) {
    return util::fail("終わりの時間が、始まりの時間より前になっています");
  }
  if (input.weekly_hours) {
    if (auto r = scheduling::validate_week(*input.weekly_hours); !r) return util::fail(std::move(r.error()));
  }
  // Table order decides which message wins: with desired_days and allowance both negative, only
  // the first is reported. Zero and absent values pass.
  for (const auto& [label, member] : non_negative) {
    const auto& value = input.*member;
    if (value && *value < 0) return util::fail(std::string(label) + "に、0より小さい数は入れられません");
  }
  StaffInput cleaned = input;
  // For example, 130 (binary 10000010) becomes 2: the eighth bit goes and the weekday bit stays.
  cleaned.available_weekdays &= week_bits;
  cleaned.fixed_weekdays &= week_bits;
  return cleaned;
}

Result<std::vector<Role>> list_roles(Connection& conn) {
  auto stmt = conn.query("SELECT id, name, sort_order, active FROM role ORDER BY active DESC, sort_order, id");
  if (!stmt) return util::fail(std::move(stmt.error()));
  std::vector<Role> roles;
  auto walked = stmt->each([&](const Statement& row) {
    // Aggregate initialisation goes by position, so the SELECT's columns must stay in the order of
    // Role's fields.
    roles.push_back(
        Role{row.get<std::int64_t>(0), row.get<std::string>(1), row.get<std::int64_t>(2), row.get<bool>(3)});
  });
  if (!walked) return util::fail(std::move(walked.error()));
  return roles;
}

Result<std::vector<Staff>> list_staff(Connection& conn, bool include_retired) {
  auto stmt = conn.query(std::string(select_staff) + (include_retired ? "" : "WHERE status <> 'retired' ") +
                         "ORDER BY sort_order, id");
  if (!stmt) return util::fail(std::move(stmt.error()));
  std::vector<Staff> staff;
  // Maps a staff id to its position in the vector. Positions stay valid when push_back
  // reallocates, where pointers to the elements would not.
  std::unordered_map<std::int64_t, std::size_t> index_of;
  auto walked = stmt->each([&](const Statement& row) -> Result<void> {
    auto member = read_staff_row(row);
    if (!member) return util::fail(std::move(member.error()));
    // The size before the push is the position this member is about to take: 0 for the first, 1
    // for the second.
    index_of.emplace(member->id, staff.size());
    staff.push_back(std::move(*member));
    return {};
  });
  if (!walked) return util::fail(std::move(walked.error()));

  // The links come back in the order they were written, which is the order the user picked
  // the roles in; the key's own index would sort them by id instead.
  auto links = conn.query("SELECT staff_id, role_id FROM staff_role ORDER BY rowid");
  if (!links) return util::fail(std::move(links.error()));
  walked = links->each([&](const Statement& row) {
    auto it = index_of.find(row.get<std::int64_t>(0));
    // The link query covers all staff, so links of retired members left out of the list find no
    // entry and are skipped.
    if (it != index_of.end()) staff[it->second].role_ids.push_back(row.get<std::int64_t>(1));
  });
  if (!walked) return util::fail(std::move(walked.error()));
  return staff;
}

// Any early return destroys `tx` uncommitted, which rolls back everything written so far. The
// staff row goes first because the weekly hours and links need its id.
Result<std::int64_t> save_staff(Connection& conn, const StaffInput& input) {
  auto tx = Transaction::begin(conn);
  if (!tx) return util::fail(std::move(tx.error()));

  std::int64_t id = 0;
  if (input.id) {
    id = *input.id;
    // Here ?1 is the id, so each field's number is one higher than in the INSERT below: name is ?2
    // here and ?1 there.
    auto r = conn.run(
        "UPDATE staff SET name=?2, employment=?3, status=?4, started_on=?5, birthday=?6, "
        "available_weekdays=?7, available_from=?8, available_to=?9, fixed_weekdays=?10, desired_days=?11, "
        "desired_hours=?12, max_consecutive=?13, hourly_wage=?14, monthly_wage=?15, commute_fee=?16, "
        "allowance=?17, updated_at=datetime('now') WHERE id=?1",
        id, input.name, input.employment, input.status, input.started_on, input.birthday, input.available_weekdays,
        input.available_from, input.available_to, input.fixed_weekdays, input.desired_days, input.desired_hours,
        input.max_consecutive, input.hourly_wage, input.monthly_wage, input.commute_fee, input.allowance);
    if (!r) return util::fail(std::move(r.error()));
  } else {
    auto order = next_sort_order(conn, Ordered::staff);
    if (!order) return util::fail(std::move(order.error()));
    auto r = conn.run(
        "INSERT INTO staff (name, employment, status, started_on, birthday, available_weekdays, available_from, "
        "available_to, fixed_weekdays, desired_days, desired_hours, max_consecutive, hourly_wage, monthly_wage, "
        "commute_fee, allowance, sort_order, is_sample) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, 0)",
        input.name, input.employment, input.status, input.started_on, input.birthday, input.available_weekdays,
        input.available_from, input.available_to, input.fixed_weekdays, input.desired_days, input.desired_hours,
        input.max_consecutive, input.hourly_wage, input.monthly_wage, input.commute_fee, input.allowance, *order);
    if (!r) return util::fail(std::move(r.error()));
    // Must be read before the links are written, since those inserts would replace the
    // connection's last rowid.
    id = conn.last_insert_rowid();
  }

  // An absent week is bound as NULL, so saving without weekly hours clears those stored before.
  std::optional<std::string> week;
  if (input.weekly_hours) week = util::json::write_text(*input.weekly_hours);
  if (auto r = conn.run("UPDATE staff SET weekly_hours=?2 WHERE id=?1", id, week); !r) {
    return util::fail(std::move(r.error()));
  }

  // Deleting and reinserting all links, rather than adding the missing ones, makes their rowids
  // follow role_ids, the order list_staff reads back. With {5, 2, 5} and both roles present, 5 is
  // linked first, then 2, and the repeat is ignored.
  if (auto r = conn.run("DELETE FROM staff_role WHERE staff_id = ?1", id); !r) return util::fail(std::move(r.error()));
  // Through a select of the role, so an id from a stale screen that names no role links nothing.
  auto link = conn.prepare("INSERT OR IGNORE INTO staff_role (staff_id, role_id) SELECT ?1, id FROM role WHERE id = ?2");
  if (!link) return util::fail(std::move(link.error()));
  for (const std::int64_t role_id : input.role_ids) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
    // comes before the binds.
    link->reset();
    link->bind(1, id).bind(2, role_id);
    if (auto r = link->run(); !r) return util::fail(std::move(r.error()));
  }

  if (auto r = tx->commit(); !r) return util::fail(std::move(r.error()));
  return id;
}

Result<std::int64_t> add_role(Connection& conn, std::string_view name) {
  auto order = next_sort_order(conn, Ordered::role);
  if (!order) return util::fail(std::move(order.error()));
  if (auto r = conn.run("INSERT INTO role (name, sort_order) VALUES (?1, ?2)", name, *order); !r) {
    return util::fail(std::move(r.error()));
  }
  // Valid only directly after the insert; another insert on this connection would change it.
  return conn.last_insert_rowid();
}

Result<void> rename_role(Connection& conn, std::int64_t role_id, std::string_view name) {
  return conn.run("UPDATE role SET name = ?2 WHERE id = ?1", role_id, name);
}

// Only the stored side is trimmed, so pass `name` already trimmed: " Cook " would not match a
// stored "Cook". SQLite's TRIM removes plain spaces only, and the comparison is case-sensitive.
Result<bool> role_name_taken(Connection& conn, std::string_view name, std::int64_t except_id) {
  auto count = conn.one<std::int64_t>("SELECT COUNT(*) FROM role WHERE active = 1 AND id <> ?1 AND TRIM(name) = ?2",
                                      except_id, name);
  if (!count) return util::fail(std::move(count.error()));
  return *count > 0;
}

// Trimmed the same way as the stored side in role_name_taken, so the result can be passed there as
// it is.
Result<std::string> role_name(Connection& conn, std::int64_t role_id) {
  return conn.one<std::string>("SELECT TRIM(name) FROM role WHERE id = ?1", role_id);
}

// The role itself is left out whether or not it is active, so 0 means that retiring it would leave
// no active role.
Result<std::int64_t> other_active_roles(Connection& conn, std::int64_t role_id) {
  return conn.one<std::int64_t>("SELECT COUNT(*) FROM role WHERE active = 1 AND id <> ?1", role_id);
}

Result<bool> set_role_active(Connection& conn, std::int64_t role_id, bool active) {
  if (auto r = conn.run("UPDATE role SET active = ?2 WHERE id = ?1", role_id, active); !r) {
    return util::fail(std::move(r.error()));
  }
  // SQLite counts rows matched by the WHERE, even when the value stays the same, so setting an
  // active role active again still gives true.
  return conn.changes() > 0;
}

// A delete refused by a foreign key comes back as an error, distinct from false, which means that
// no row had the id.
Result<bool> delete_role(Connection& conn, std::int64_t role_id) {
  if (auto r = conn.run("DELETE FROM role WHERE id = ?1", role_id); !r) return util::fail(std::move(r.error()));
  return conn.changes() > 0;
}

}  // namespace db::staff
