/*
 * Fills a store with a random but repeatable shop and turns it into a month problem. One random
 * source, started from the seed, is handed by reference through every step, so the order of the
 * draws is part of the result: adding, removing or moving one changes what is drawn after it. The
 * steps also share a Shape. Patterns and staff must be written first, because needs, rules, wishes
 * and the previous month's roster pick from the ids they leave there. A step stops at its first
 * error, which write_shop passes on; nothing here undoes rows already written.
 */
#include "shops.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "db/coverage.hpp"
#include "db/dates.hpp"
#include "db/needs.hpp"
#include "db/patterns.hpp"
#include "db/scheduling.hpp"
#include "db/schema.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "db/store.hpp"
#include "db/wishes.hpp"
#include "engine/random.hpp"

namespace shops {

namespace {

// Fixed, so that only the month is drawn and the weekdays of a generated month follow from the
// seed.
constexpr std::int32_t kYear = 2026;

// The generator's own starting state for a seed. The random source sets the lowest bit of what
// it is given, so seeds that differ only there would make the same shop; a splitmix64 step
// gives every seed a shop of its own.
std::uint64_t spread(std::uint64_t seed) {
  // Unsigned arithmetic wraps modulo 2^64, and with odd multipliers each step can be reversed, so
  // two different seeds never leave here with the same value.
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// A draw in [low, high].
std::int64_t between(engine::Random& random, std::int64_t low, std::int64_t high) {
  // Both ends can come up: for 2 to 8 the span is 7, a draw of 0 to 6 is added to 2. Callers must
  // keep low <= high, or the span is no longer a positive count.
  return low + static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(high - low + 1)));
}

// True with probability percent / 100.
bool chance(engine::Random& random, std::uint64_t percent) { return random.below(100) < percent; }

// Carries the error of a result with any value type into the Result<void> that write_coverage
// returns; the value itself is dropped.
template <class T>
Result<void> done(const Result<T>& result) {
  if (!result) return util::fail(result.error());
  return {};
}

// What the earlier steps leave for the later ones. write_shop sets roles before anything else,
// write_patterns fills patterns and night, write_staff fills staff and primary. Those last two
// grow together, so one index means the same person in both.
struct Shape {
  std::int64_t roles = 0;
  std::vector<std::int64_t> patterns;   // ids
  std::optional<std::int64_t> night;    // the night pattern's id, when there is one
  std::vector<std::int64_t> staff;      // ids
  std::vector<std::int64_t> primary;    // per staff member: his first role
};

// Roles 1 … n of the store's seed roles are used; the others stay unused.
Result<void> write_patterns(db::Connection& conn, engine::Random& random, Shape& shape) {
  auto existing = db::conditions::list_patterns(conn);
  if (!existing) return util::fail(existing.error());
  const auto count = static_cast<std::size_t>(between(random, 2, 8));
  // A night pattern needs at least four patterns, which leaves three or more day patterns beside
  // it. With fewer than four the chance is not drawn at all.
  const bool with_night = count >= 4 && chance(random, 40);

  for (std::size_t k = 0; k < count; ++k) {
    db::conditions::PatternInput input;
    input.name = "勤務" + std::to_string(k + 1);
    // The night pattern is the last one written, so the front of shape.patterns is a day pattern;
    // write_rules relies on that.
    if (with_night && k + 1 == count) {
      input.start_min = 1320;  // 22:00 to 6:00 of the next day
      input.end_min = 1800;
      input.break_min = 60;
    } else {
      // Day patterns start on the hour from 6:00 to 17:00 and last four to nine hours. The latest
      // can end at 17 + 9 = 26:00, stored as 1560: minutes above 1440 fall on the next day.
      input.start_min = between(random, 6, 17) * 60;
      input.end_min = input.start_min + between(random, 4, 9) * 60;
      // Shifts of six hours or more get a break of 45 or 60 minutes; a five-hour shift gets none
      // and uses no draw.
      input.break_min = input.end_min - input.start_min >= 360 ? (chance(random, 50) ? 45 : 60) : 0;
    }
    // The store's existing patterns are overwritten first, in list order. Patterns beyond them are
    // saved without an id here, and the id that save_pattern answers with is the one recorded.
    if (k < existing->size()) input.id = (*existing)[k].id;
    auto id = db::conditions::save_pattern(conn, input);
    if (!id) return util::fail(id.error());
    shape.patterns.push_back(*id);
    if (with_night && k + 1 == count) shape.night = *id;
  }
  // Leftover patterns are removed so that the store holds just those in the shape: with three
  // present and a count of two, the third goes. write_rules reads the whole list back and would
  // otherwise make bands from them.
  for (std::size_t k = count; k < existing->size(); ++k) {
    if (auto gone = db::conditions::delete_pattern(conn, (*existing)[k].id); !gone) return gone;
  }
  return {};
}

Result<void> write_calendar(db::Connection& conn, engine::Random& random, const Month& month) {
  // The row is read, changed and saved as a whole, which carries its other fields over. Closing
  // weekday 3 clears bit 3: 127 & ~8 = 119. Bits 0 and 6 are never cleared.
  auto store = db::conditions::get_store(conn);
  if (!store) return util::fail(store.error());
  // Half the shops close on one weekday every week.
  store->open_weekdays = chance(random, 50) ? 127 & ~(1 << between(random, 1, 5)) : 127;
  if (auto saved = db::conditions::save_store(conn, *store); !saved) return saved;

  for (std::uint32_t n = 1; n <= db::days_in_month(month.year, month.month); ++n) {
    const std::string date = db::date_str(month.year, month.month, n);
    const auto weekday = db::weekday(db::days_from_civil({month.year, month.month, n}));
    std::optional<std::string> kind;
    // A failed draw falls through to the next branch. Days 0 and 6 are busy half the time and
    // closed in 3 per cent of the rest, 1.5 per cent overall; the other days are quiet at 12 per
    // cent and closed at about 2.6. A day that gets no kind gets no calendar row.
    if ((weekday == 0 || weekday == 6) && chance(random, 50)) kind = "busy";
    else if (weekday != 0 && weekday != 6 && chance(random, 12)) kind = "quiet";
    else if (chance(random, 3)) kind = "closed";
    if (kind) {
      if (auto saved = db::conditions::save_calendar_day(conn, date, *kind, ""); !saved) return saved;
    }
  }
  return {};
}

// Saves the staff one at a time and records each id with the person's first role. Full-timers
// always have 19 to 22 desired days; a part-timer may have desired days, desired hours, both or
// neither.
Result<void> write_staff(db::Connection& conn, engine::Random& random, std::size_t count, Shape& shape) {
  for (std::size_t i = 0; i < count; ++i) {
    db::StaffInput input;
    input.name = "スタッフ" + std::to_string(i + 1);
    const bool full_time = chance(random, 20);
    input.employment = full_time ? "full_time" : "part_time";
    // Availability between 50 and 90 per cent of the weekdays.
    const std::uint64_t rate = static_cast<std::uint64_t>(between(random, 50, 90));
    std::int64_t mask = 0;
    for (int day = 0; day < 7; ++day) {
      if (chance(random, rate)) mask |= 1 << day;
    }
    // All seven draws can miss, at a rate of 50 about once in 128 people. One drawn weekday then
    // stands in, so nobody is without an available day.
    input.available_weekdays = mask == 0 ? 1 << between(random, 0, 6) : mask;
    if (chance(random, 15)) {
      // The fixed weekday is the lowest available one, hence always a day the person can work:
      // availability 52 (bits 2, 4 and 5) gives 4.
      for (int day = 0; day < 7; ++day) {
        if ((input.available_weekdays & (1 << day)) != 0) {
          input.fixed_weekdays = 1 << day;
          break;
        }
      }
    }
    if (!full_time && chance(random, 20)) {
      input.available_from = between(random, 8, 12) * 60;
      // The window is measured from its start, so it cannot be empty, and the latest one, 12:00
      // plus twelve hours, ends at 1440.
      input.available_to = *input.available_from + between(random, 6, 12) * 60;
    }
    if (full_time) input.desired_days = between(random, 19, 22);
    else if (chance(random, 60)) input.desired_days = between(random, 6, 18);
    if (chance(random, 20)) input.desired_hours = between(random, 40, 160);
    if (chance(random, 30)) input.max_consecutive = between(random, 4, 6);
    // Just one of the two wages is set: hourly for part-timers, monthly in whole thousands for
    // full-timers.
    input.hourly_wage = full_time ? std::nullopt : std::optional<std::int64_t>(between(random, 1050, 1400));
    if (full_time) input.monthly_wage = between(random, 220, 300) * 1000;

    const std::int64_t role = between(random, 1, shape.roles);
    input.role_ids.push_back(role);
    if (shape.roles > 1 && chance(random, 30)) {
      // The draw covers the first role too, and a repeat is dropped so that no role is listed
      // twice. With two roles, about half of these draws add nothing.
      const std::int64_t other = between(random, 1, shape.roles);
      if (other != role) input.role_ids.push_back(other);
    }

    // What check_input answers is saved, not the raw input. A refusal ends the whole generation,
    // so the ranges drawn above have to stay within what it accepts.
    auto checked = db::staff::check_input(input);
    if (!checked) return util::fail(checked.error());
    auto id = db::staff::save_staff(conn, *checked);
    if (!id) return util::fail(id.error());
    shape.staff.push_back(*id);
    shape.primary.push_back(role);
  }
  return {};
}

// Needs that a roster of these staff can mostly fill: the people asked for per open day are
// about a third of the staff, shared among roles as the staff's roles are.
Result<void> write_slot_needs(db::Connection& conn, engine::Random& random, const Shape& shape) {
  const auto staff = static_cast<std::int64_t>(shape.staff.size());
  for (const auto& [kind, percent] : {std::pair{"normal", 35}, std::pair{"busy", 45}, std::pair{"quiet", 25}}) {
    // The share is rounded down but is at least two: 15 staff give 5, 6 and 3 people for normal,
    // busy and quiet days, while 5 staff give 2 for each.
    const std::int64_t total = std::max<std::int64_t>(staff * percent / 100, 2);
    std::vector<db::conditions::NeedCell> cells;
    for (std::int64_t n = 0; n < total; ++n) {
      // Drawing a person's first role, not a role number, makes a role as likely as the number of
      // people who hold it first. This needs at least one staff member.
      const std::int64_t role = shape.primary[random.below(shape.primary.size())];
      const std::int64_t pattern = shape.patterns[random.below(shape.patterns.size())];
      // Repeated draws of a role and pattern add up in one cell, so each combination is saved once
      // and the counts sum to total.
      auto cell = std::find_if(cells.begin(), cells.end(), [&](const db::conditions::NeedCell& c) {
        return c.role_id == role && c.pattern_id == pattern;
      });
      if (cell == cells.end()) cells.push_back({.role_id = role, .pattern_id = pattern, .count = 1});
      else ++cell->count;
    }
    if (auto saved = db::conditions::save_needs(conn, kind, cells); !saved) return saved;
  }
  return {};
}

// Bands a roster of the shop's patterns can staff: one of three hours from the start of each
// day pattern (at most four), as bands of a real shop follow its shifts.
std::vector<db::TimeNeed> time_bands(engine::Random& random, std::span<const db::conditions::Pattern> patterns,
                                     const Shape& shape) {
  std::vector<std::int64_t> starts;
  for (const auto& pattern : patterns) {
    if (!(shape.night && pattern.id == *shape.night)) starts.push_back(pattern.start_min);
  }
  // Patterns that share a start make one band. Sorting has to come first, since unique drops only
  // neighbouring equals, and it makes the cut below keep the four earliest.
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  if (starts.size() > 4) starts.resize(4);

  const auto staff = static_cast<std::int64_t>(shape.staff.size());
  std::vector<db::TimeNeed> bands;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    std::int64_t end = std::min<std::int64_t>(starts[k] + 180, 1440);
    // A band stops where the next one starts, so bands never overlap: starts at 480 and 600 give
    // 480 to 600 and 600 to 780.
    if (k + 1 < starts.size()) end = std::min(end, starts[k + 1]);
    db::TimeNeed band{.start_min = starts[k],
                      .end_min = end,
                      .total = std::max<std::int64_t>(staff * between(random, 6, 12) / 100, 1),
                      .roles = {}};
    // Half the bands also ask for one person of a given role. That never exceeds the band's total,
    // which is at least 1: 15 staff at 6 per cent round down to 0 and are raised.
    if (chance(random, 50)) {
      band.roles.push_back({.role_id = shape.primary[random.below(shape.primary.size())], .count = 1});
    }
    bands.push_back(std::move(band));
  }
  return bands;
}

Result<void> write_rules(db::Connection& conn, engine::Random& random, const Options& options, const Shape& shape) {
  // New rules are added to the loaded ones and saved together, so pairs and pattern rules already
  // in the store are kept.
  auto rules = db::scheduling::load(conn);
  if (!rules) return util::fail(rules.error());

  const std::size_t pairs = shape.staff.size() < 4 ? 0 : static_cast<std::size_t>(between(random, 1, 3));
  for (std::size_t p = 0; p < pairs; ++p) {
    const auto a = random.below(shape.staff.size());
    const auto b = random.below(shape.staff.size());
    // A pair has no direction, so both orders count as known. A repeat, or the same person drawn
    // twice, is skipped and not drawn again; the number drawn above is therefore an upper limit.
    const bool known = std::any_of(rules->pairs.begin(), rules->pairs.end(), [&](const db::StaffPair& pair) {
      return (pair.staff_a == shape.staff[a] && pair.staff_b == shape.staff[b]) ||
             (pair.staff_a == shape.staff[b] && pair.staff_b == shape.staff[a]);
    });
    if (a == b || known) continue;
    rules->pairs.push_back({.staff_a = shape.staff[a], .staff_b = shape.staff[b], .same_day = chance(random, 50)});
  }
  if (shape.night) rules->pattern_rules.push_back({.pattern_id = *shape.night, .break_start_min = std::nullopt, .rest_after = "next_day"});
  // This rule goes to the first pattern, which is never the night one, so the two rules never name
  // the same pattern.
  if (chance(random, 30)) {
    rules->pattern_rules.push_back(
        {.pattern_id = shape.patterns.front(), .break_start_min = std::nullopt, .rest_after = "after_end"});
  }
  if (options.needs == Needs::time_bands) {
    // The shape holds only ids, so the start times are read back from the store. Each of the seven
    // weekdays draws its own bands: the times are equal, the head counts and roles may differ.
    auto patterns = db::conditions::list_patterns(conn);
    if (!patterns) return util::fail(patterns.error());
    rules->weekday_needs.assign(7, std::nullopt);
    for (auto& day : rules->weekday_needs) day = time_bands(random, *patterns, shape);
  }
  return db::scheduling::save(conn, *rules);
}

// The first group asks for role 1 and the second for the highest role number in use, which is a
// different role whenever the second group is written.
Result<void> write_coverage(db::Connection& conn, engine::Random& random, const Shape& shape) {
  // The seeded group is refilled; a second group appears in some shops.
  db::CoverageGroupInput first{.id = 1, .name = "責任者", .role_ids = {1}, .normal = 1, .busy = 1, .quiet = 0};
  if (auto saved = db::coverage::save_group(conn, first); !saved) return done(saved);
  if (shape.roles >= 2 && chance(random, 50)) {
    db::CoverageGroupInput second{
        .id = std::nullopt, .name = "調理", .role_ids = {shape.roles}, .normal = 1, .busy = 2, .quiet = 1};
    if (auto saved = db::coverage::save_group(conn, second); !saved) return done(saved);
  }
  return {};
}

Result<void> write_wishes(db::Connection& conn, engine::Random& random, const Month& month, const Shape& shape) {
  const std::uint32_t days = db::days_in_month(month.year, month.month);
  for (const std::int64_t staff : shape.staff) {
    // Wishes on 5 to 15 per cent of each staff member's days.
    const auto rate = static_cast<std::uint64_t>(between(random, 5, 15));
    for (std::uint32_t n = 1; n <= days; ++n) {
      if (!chance(random, rate)) continue;
      db::DayWish wish{.staff_id = staff, .date = db::date_str(month.year, month.month, n), .kind = "must_rest",
                       .from_min = std::nullopt, .to_min = std::nullopt};
      // One draw out of 20 picks the kind: 0 to 9 keep the must_rest set above (50 per cent), 10
      // to 16 are prefer_rest (35) and 17 to 19 a time wish (15). Only the last has from and to.
      const auto kind = random.below(20);
      if (kind >= 10 && kind < 17) {
        wish.kind = "prefer_rest";
      } else if (kind >= 17) {
        wish.kind = "time";
        wish.from_min = between(random, 6, 12) * 60;
        wish.to_min = *wish.from_min + between(random, 6, 12) * 60;
      }
      if (auto saved = db::wishes::set_wish(conn, wish); !saved) return saved;
    }
  }
  return {};
}

// The last days of the previous month, so that runs and rest rules reach across its end.
Result<void> write_previous_month(db::Connection& conn, engine::Random& random, const Month& month,
                                  const Shape& shape) {
  const db::YearMonth before = db::prev_month(db::YearMonth{month.year, month.month});
  const std::uint32_t last = db::days_in_month(before.year, before.month);
  std::vector<db::Assignment> rows;
  for (const std::int64_t staff : shape.staff) {
    // Each person's days form an unbroken run up to the last day of the month: three days before a
    // month's end on the 31st are the 31st, 30th and 29th. At most five days are taken, so last -
    // k cannot go below 1.
    const auto worked = static_cast<std::uint32_t>(between(random, 0, 5));
    for (std::uint32_t k = 0; k < worked; ++k) {
      const std::int64_t pattern = shape.patterns[random.below(shape.patterns.size())];
      rows.push_back(db::Assignment{.staff_id = staff, .date = db::date_str(before.year, before.month, last - k),
                                    .kind = "pattern", .pattern_id = pattern, .from_min = std::nullopt,
                                    .to_min = std::nullopt, .break_min = std::nullopt, .over_must_rest = false});
    }
  }
  return db::shift::replace_month(conn, before.year, before.month, rows, "");
}

}  // namespace

Result<Month> write_shop(db::Connection& conn, const Options& options) {
  engine::Random random(spread(options.seed));
  const Month month{.year = kYear, .month = static_cast<std::uint32_t>(between(random, 1, 12))};
  Shape shape;
  shape.roles = between(random, 2, 4);

  if (auto r = write_patterns(conn, random, shape); !r) return util::fail(r.error());
  if (auto r = write_calendar(conn, random, month); !r) return util::fail(r.error());
  if (auto r = write_staff(conn, random, options.staff, shape); !r) return util::fail(r.error());
  // Time bands belong to the scheduling rules, so for them write_rules does the work. The choice
  // changes the draws from here on: one seed gives the same patterns, calendar and staff in both
  // modes, but not the same wishes.
  if (options.needs == Needs::slots) {
    if (auto r = write_slot_needs(conn, random, shape); !r) return util::fail(r.error());
  }
  if (auto r = write_rules(conn, random, options, shape); !r) return util::fail(r.error());
  if (auto r = write_coverage(conn, random, shape); !r) return util::fail(r.error());
  if (auto r = write_wishes(conn, random, month, shape); !r) return util::fail(r.error());
  // Drawn last, so whether this step runs changes nothing else in the shop.
  if (chance(random, 50)) {
    if (auto r = write_previous_month(conn, random, month, shape); !r) return util::fail(r.error());
  }
  return month;
}

Result<db::plan::PlanInput> make_plan(const Options& options) {
  // The store lives only as long as this call. Its tables must be there before write_shop, hence
  // the migration first, and the plan is built while the connection is still open.
  auto conn = db::Connection::open_memory();
  if (!conn) return util::fail(conn.error());
  if (auto migrated = db::migrate(*conn); !migrated) return util::fail(migrated.error());
  auto month = write_shop(*conn, options);
  if (!month) return util::fail(month.error());
  return db::plan::build(*conn, month->year, month->month);
}

}  // namespace shops
