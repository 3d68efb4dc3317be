/*
 * Turns the company document's duties and recorded days into block lists keyed by person and date,
 * and works on those lists. planned builds them from the duties and effective lays the recorded
 * days over them; overlaps and records then take such lists. Minutes count from midnight of a
 * block's own date and may run past 1440 into the next day. A recorded day stands for the person's
 * whole day across all stores, which is why merge and upgrade carry planned blocks into the
 * records they make. upgrade creates the list of recorded days that set_actual needs before it can
 * store one.
 */
#include "company/model/work.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <tuple>

#include "company/model/breaks.hpp"
#include "company/model/policy.hpp"
#include "company/model/storage.hpp"
#include "db/actual.hpp"
#include "db/time_bands.hpp"
#include "util/numeric.hpp"
#include "util/text.hpp"

namespace company::work {

namespace {

// Person and date are left out because the DayBlocks key carries them.
WorkBlock block_of(const Duty& duty) {
  return {duty.store_id, duty.label, duty.from_min, duty.to_min, duty.break_min, duty.break_start_min};
}

// Minutes of [a, b) inside the night band, taken on the day before, the day and the day after.
std::int64_t night_cover(std::int64_t a, std::int64_t b, std::int64_t from, std::int64_t to) {
  std::int64_t sum = 0;
  // A block from 0 to 360 with a band from 1320 to 1740 meets the band shifted to -120..300 and
  // counts 300 minutes; the unshifted band alone would give none. The max with 0 drops the
  // negative length of a disjoint pair.
  for (const std::int64_t shift : {-1440, 0, 1440}) {
    sum += std::max<std::int64_t>(0, std::min(b, to + shift) - std::max(a, from + shift));
  }
  return sum;
}

template <class Number>
Result<Number> read_number(std::string_view text) {
  Number value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Tested before the general error, since from_chars reports overflow with its own code. The next
  // test also refuses trailing characters, so "12x" fails instead of reading as 12.
  if (ec == std::errc::result_out_of_range) return util::fail("number too large to fit in target type");
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    return util::fail("invalid digit found in string");
  }
  return value;
}

// The sentence of a refused legacy row names nothing; the log says which row it was.
Result<void> legacy_refusal(std::string_view sentence, std::int64_t store_id, std::int64_t staff_id,
                            std::string_view date) {
  // The views need not end in a null byte, so each is printed with its explicit length.
  std::fprintf(stderr, "company upgrade: store %lld, staff member %lld, date %.*s: %.*s\n",
               static_cast<long long>(store_id), static_cast<long long>(staff_id), static_cast<int>(date.size()),
               date.data(), static_cast<int>(sentence.size()), sentence.data());
  return util::fail(std::string(sentence));
}

}  // namespace

// A payload that is no object, a missing key, a value that is no string and any other word all end
// in the same refusal.
Result<std::string> basis(const util::json::Json& payload) {
  if (payload.is_object()) {
    const auto it = payload.find("basis");
    if (it != payload.end() && it->is_string()) {
      const auto& text = it->get_ref<const std::string&>();
      if (text == "plan" || text == "actual") return text;
    }
  }
  return util::fail(std::string(basis_refused));
}

// Blocks stay in duty order, and a date without duties has no entry at all.
DayBlocks planned(const std::vector<Duty>& duties) {
  DayBlocks days;
  for (const auto& duty : duties) days[{duty.person_id, duty.date}].push_back(block_of(duty));
  return days;
}

DayBlocks effective(const Company& company, bool actual) {
  DayBlocks days = planned(company.duties);
  if (actual && company.actual_days) {
    // Assignment, not appending: the record replaces the planned blocks of every store for that
    // date. A record without blocks leaves an empty list, which is how a planned day counts as not
    // worked.
    for (const auto& record : *company.actual_days) days[{record.person_id, record.date}] = record.blocks;
  }
  for (auto& [key, blocks] : days) {
    // Blocks that tie on start and store keep the order they came in.
    std::stable_sort(blocks.begin(), blocks.end(), [](const WorkBlock& a, const WorkBlock& b) {
      return std::tie(a.from_min, a.store_id) < std::tie(b.from_min, b.store_id);
    });
  }
  return days;
}

std::vector<Overlap> overlaps(const std::vector<Person>& people, const DayBlocks& days) {
  struct Span {
    std::int64_t start, end;
    std::string date;
    std::int64_t store;
  };
  std::map<std::int64_t, std::vector<Span>> spans;
  for (const auto& [key, blocks] : days) {
    // Minutes on one scale across dates let a block past midnight meet the next day's. A block
    // from 1320 to 1740 overlaps one starting at 240 the next day, as 240 + 1440 = 1680 lies
    // before 1740.
    const std::int64_t base = policy::day_number(key.second) * 1440;
    for (const auto& b : blocks)
      spans[key.first].push_back({base + b.from_min, base + b.to_min, key.second, b.store_id});
  }
  std::vector<Overlap> out;
  for (auto& [person_id, list] : spans) {
    std::sort(list.begin(), list.end(), [](const Span& a, const Span& b) {
      return std::tie(a.start, a.end, a.date, a.store) < std::tie(b.start, b.end, b.date, b.store);
    });
    std::string name = "職員";
    for (const auto& p : people)
      if (p.staff.id == person_id) {
        name = p.staff.name;
        break;
      }
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The sort by start allows stopping at the first block that begins at or after this one's
      // end, as no later one can overlap it. Blocks that only touch do not count. Both dates of a
      // pair can be the same.
      for (std::size_t j = i + 1; j < list.size() && list[j].start < list[i].end; ++j) {
        out.push_back({person_id,
                       {list[i].date, list[j].date},
                       name + "さんの" + list[i].date + "と" + list[j].date +
                           "の勤務時刻が重なっています。勤務の記録を確認してください。"});
      }
    }
  }
  return out;
}

std::vector<db::cost::WorkRecord> records(const Company& company, const DayBlocks& days,
                                      const std::map<std::int64_t, db::legal::LegalSettings>& settings, bool actual) {
  std::vector<db::cost::WorkRecord> out;
  for (const auto& [key, blocks] : days) {
    // A day counts once some block is longer than its break; empty lists and days that are all
    // break are skipped.
    const bool any_work = std::any_of(blocks.begin(), blocks.end(),
                                      [](const WorkBlock& b) { return b.to_min != b.from_min + b.break_min; });
    if (!any_work) continue;
    const Person* person = find_person(company.people, key.first);
    if (person == nullptr) continue;
    // The night band follows the person's home store, whichever store the block was worked in; a
    // store without an entry gets the default settings.
    const db::legal::LegalSettings home =
        settings.count(person->home_store_id) ? settings.at(person->home_store_id) : db::legal::LegalSettings{};
    db::cost::WorkRecord r;
    r.staff_id = key.first;
    r.date = key.second;
    const auto day = key.second.size() > 8 ? read_number<std::uint64_t>(std::string_view(key.second).substr(8))
                                           : Result<std::uint64_t>(util::fail(""));
    // The day index starts at 0: "2024-05-17" gives 17 and is stored as 16. A date whose day part
    // does not read gives 0.
    r.day = day && *day > 0 ? *day - 1 : 0;
    r.worked = true;
    // front() is valid because any_work has ruled out an empty list. Start and end span the whole
    // day, gaps between blocks included, while work_min adds up the blocks alone.
    std::int64_t start = blocks.front().from_min, end = blocks.front().to_min;
    for (const auto& b : blocks) {
      start = std::min(start, b.from_min);
      end = std::max(end, b.to_min);
      r.break_min += b.break_min;
      const std::int64_t work = b.to_min - b.from_min - b.break_min;
      r.work_min += work;
      // Night minutes of the block less those of its break. With a band from 1320 to 1740, a block
      // from 1200 to 1500 covers 180; a 60-minute break at 1320 leaves 120.
      std::int64_t night =
          night_cover(b.from_min, b.to_min, home.night_from_min, home.night_to_min) -
          night_cover(b.break_start_min, b.break_start_min + b.break_min, home.night_from_min, home.night_to_min);
      // The inner max keeps the upper bound at 0 or more, since std::clamp requires its bounds in
      // order.
      r.night_min += std::clamp<std::int64_t>(night, 0, std::max<std::int64_t>(work, 0));
    }
    r.start_min = start;
    r.end_min = end;
    r.is_actual = actual && company.actual_days &&
                  std::any_of(company.actual_days->begin(), company.actual_days->end(),
                              [&](const ActualDay& d) { return d.person_id == key.first && d.date == key.second; });
    out.push_back(std::move(r));
  }
  return out;
}

Result<void> validate_day(const Company& company, const ActualDay& day) {
  if (find_person(company.people, day.person_id) == nullptr || !db::scheduling::valid_date(day.date)) {
    return util::fail(std::string(day_person_refused));
  }
  // A block starts within its own date and ends by the close of the next, and its break lies
  // inside it: for 540 to 1080 with a 60-minute break, the break may start from 540 to 1020. A day
  // without blocks passes.
  for (const auto& b : day.blocks) {
    // The ends are held in their day first, so that no difference or sum below can overflow.
    if (!has_store(company, b.store_id) || b.from_min < 0 || b.from_min >= 1440 || b.to_min <= b.from_min ||
        b.to_min > 2880 || b.break_min < 0 || b.break_min > b.to_min - b.from_min || b.break_start_min < b.from_min ||
        !util::sum_at_most(b.break_start_min, b.break_min, b.to_min)) {
      return util::fail(std::string(block_refused));
    }
  }
  return {};
}

Result<void> validate_actuals(const Company& company) {
  if (!company.actual_days) return util::fail(std::string(actuals_missing));
  std::set<std::pair<std::int64_t, std::string>> seen;
  for (const auto& day : *company.actual_days) {
    // One record per person and date, so that effective never has two records competing for the
    // same key.
    if (!seen.emplace(day.person_id, day.date).second) return util::fail(std::string(duplicate_day));
    if (auto r = validate_day(company, day); !r) return r;
  }
  return {};
}

// Every check comes before the first change, so a refusal leaves the document as it was. The day
// must not be a reference into the company's own list, because the old record is erased before the
// new one is copied in.
Result<void> set_actual(Company& company, const ActualDay& day) {
  if (auto r = validate_day(company, day); !r) return r;
  // A label is one line of a printed day; the memo may run over several.
  const bool bad_label = std::any_of(day.blocks.begin(), day.blocks.end(), [](const WorkBlock& b) {
    return util::code_points(b.label) > 80 || util::holds_control(b.label);
  });
  if (day.blocks.size() > 100 || util::code_points(day.note) > 2000 ||
      util::holds_control(day.note, util::Lines::many) || bad_label) {
    return util::fail(std::string(too_much));
  }
  // The new day is compared with the person's other recorded days only, not with planned ones.
  DayBlocks mine;
  if (company.actual_days) {
    for (const auto& other : *company.actual_days)
      if (other.person_id == day.person_id && other.date != day.date)
        mine[{other.person_id, other.date}] = other.blocks;
  }
  mine[{day.person_id, day.date}] = day.blocks;
  for (const auto& overlap : overlaps(company.people, mine)) {
    // Overlaps between two other days are passed over, so an existing clash elsewhere does not
    // block saving this date.
    if (overlap.dates[0] == day.date || overlap.dates[1] == day.date) return util::fail(overlap.message);
  }
  if (!company.actual_days) return util::fail(std::string(reload_actuals));
  auto& list = *company.actual_days;
  std::erase_if(list, [&](const ActualDay& d) { return d.person_id == day.person_id && d.date == day.date; });
  list.push_back(day);
  return {};
}

// The removed person's planned blocks are looked up under the old id, so the duties must still
// carry it when this runs.
void merge(Company& company, std::int64_t kept, std::int64_t removed) {
  if (!company.actual_days) return;
  const DayBlocks days = effective(company, true);
  std::set<std::string> dates;
  // Only dates with a record for either person are joined; dates that are merely planned need no
  // record.
  for (const auto& d : *company.actual_days)
    if (d.person_id == kept || d.person_id == removed) dates.insert(d.date);
  std::vector<ActualDay> joined;
  for (const auto& date : dates) {
    ActualDay day{kept, date, {}, {}};
    // If one person has a record and the other only a plan for the date, the plan's blocks go into
    // the joined record, because that record will hide the plan from then on. Blocks of the kept
    // person come first.
    for (const std::int64_t who : {kept, removed}) {
      const auto it = days.find({who, date});
      if (it != days.end()) day.blocks.insert(day.blocks.end(), it->second.begin(), it->second.end());
    }
    for (const auto& d : *company.actual_days) {
      if ((d.person_id == kept || d.person_id == removed) && d.date == date && !d.note.empty()) {
        if (!day.note.empty()) day.note += '\n';
        day.note += d.note;
      }
    }
    joined.push_back(std::move(day));
  }
  std::erase_if(*company.actual_days,
                [&](const ActualDay& d) { return d.person_id == kept || d.person_id == removed; });
  company.actual_days->insert(company.actual_days->end(), joined.begin(), joined.end());
}

Result<void> upgrade(Company& company) {
  if (company.format == 2) {
    if (!company.actual_days) return util::fail(std::string(actuals_unreadable));
    return {};
  }
  if (company.format != 1) return util::fail(std::string(newer_format));

  // The plan supplies the blocks of stores without a row for the day and the times a row leaves
  // open.
  const DayBlocks plan = planned(company.duties);
  // (person, date, store) → the store's rows, in the order read.
  std::map<std::tuple<std::int64_t, std::string, std::int64_t>, std::vector<db::ActualWork>> rows;
  for (const auto& branch : company.stores) {
    auto conn = storage::materialize(branch);
    if (!conn) return util::fail(std::move(conn.error()));
    std::vector<std::string> months;
    auto select = conn->prepare("SELECT DISTINCT substr(date,1,7) FROM actual_work");
    if (!select) return util::fail(std::move(select.error()));
    auto walked = select->each([&](db::Statement& row) {
      if (!row.is_null(0)) months.push_back(row.text(0));
    });
    if (!walked) return util::fail(std::move(walked.error()));
    for (const auto& month_text : months) {
      const auto dash = month_text.find('-');
      if (dash == std::string::npos) return util::fail(std::string(legacy_month_refused));
      auto year = read_number<std::int32_t>(std::string_view(month_text).substr(0, dash));
      if (!year) return util::fail(std::move(year.error()));
      auto month = read_number<std::uint32_t>(std::string_view(month_text).substr(dash + 1));
      if (!month) return util::fail(std::move(month.error()));
      if (*year < 2000 || *year > 2100 || *month < 1 || *month > 12) return util::fail(std::string(month_refused));
      auto listed = db::actual::list(*conn, *year, *month);
      if (!listed) return util::fail(std::move(listed.error()));
      for (auto& row : *listed) {
        // Staff ids are local to each store; the source links turn them into the person id shared
        // by all stores.
        const auto person = person_of_source(company, branch.id, row.staff_id);
        if (!person) return legacy_refusal(legacy_person_missing, branch.id, row.staff_id, row.date);
        rows[{*person, row.date, branch.id}].push_back(std::move(row));
      }
    }
  }

  std::map<std::pair<std::int64_t, std::string>, ActualDay> made;
  for (const auto& [key, store_rows] : rows) {
    const auto& [person_id, date, store_id] = key;
    auto found = made.find({person_id, date});
    if (found == made.end()) {
      ActualDay fresh{person_id, date, {}, {}};
      // A new record starts from the whole planned day, so stores without rows keep their blocks
      // once the record replaces the plan.
      if (const auto it = plan.find({person_id, date}); it != plan.end()) fresh.blocks = it->second;
      found = made.emplace(std::make_pair(person_id, date), std::move(fresh)).first;
    }
    ActualDay& day = found->second;
    // Copied before the store's planned blocks are erased below. Each store comes up once per
    // person and date, so what is found here is still a planned block, the first one of that
    // store.
    std::optional<WorkBlock> fallback;
    for (const auto& b : day.blocks)
      if (b.store_id == store_id) {
        fallback = b;
        break;
      }
    std::erase_if(day.blocks, [&](const WorkBlock& b) { return b.store_id == store_id; });
    for (const auto& row : store_rows) {
      if (!util::trim(row.note).empty()) {
        if (!day.note.empty()) day.note += '\n';
        day.note += row.note;
      }
      // A row marked as not worked adds no block, and the store's planned ones are already gone;
      // its note is kept.
      if (!row.worked) continue;
      if (!fallback && !row.start_min) return legacy_refusal(legacy_start_missing, store_id, row.staff_id, row.date);
      if (!fallback && !row.end_min) return legacy_refusal(legacy_end_missing, store_id, row.staff_id, row.date);
      // Each missing time is taken from the plan: a planned 540 to 1080 with break 60 and a row
      // giving only an end of 1140 become 540 to 1140 with break 60. The two refusals above ensure
      // that fallback is set wherever it is read here.
      const std::int64_t start = row.start_min ? *row.start_min : fallback->from_min;
      const std::int64_t end = row.end_min ? *row.end_min : fallback->to_min;
      const std::int64_t pause = row.break_min ? *row.break_min : (fallback ? fallback->break_min : 0);
      day.blocks.push_back({store_id, "実績", start, end, pause, default_break_start(start, end, pause)});
    }
  }
  std::vector<ActualDay> list;
  list.reserve(made.size());
  for (auto& [key, day] : made) list.push_back(std::move(day));
  // validate_actuals reads the list from the document, so it is put in place before the check.
  // Earlier failures return before the document has been touched.
  company.actual_days = std::move(list);
  company.format = 2;
  if (auto checked = validate_actuals(company); !checked) {
    // Nothing of a refused upgrade stays behind.
    company.actual_days.reset();
    company.format = 1;
    return checked;
  }
  return {};
}

}  // namespace company::work
