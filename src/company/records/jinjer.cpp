/*
 * Fills a jinjer shift template, a CP932 CSV, with one store's duties for a month and returns it
 * in the same encoding. `fill` drives the work: the bytes are decoded and parsed, `find_header`
 * locates the id, name and day columns, and rows are matched to people by their jinjer id. Each
 * matched row of someone belonging to the store has its day cells rewritten, then the table is
 * padded, written and encoded. Any step that fails ends the call with a message, so a partly
 * filled file is never returned.
 */
#include "company/records/jinjer.hpp"

#include <fmt/format.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "company/model/work.hpp"
#include "db/dates.hpp"
#include "util/text.hpp"

namespace company::jinjer {

namespace {

using Row = std::vector<std::string>;

// One conversion through iconv with no replacement: any byte or character that does not map
// ends it.
Result<std::string> convert(const char* to, const char* from, std::string_view in) {
  // iconv reports a failed open as the pointer value -1, not as null.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return util::fail(fmt::format("no converter from {} to {}", from, to));
  std::string out;
  // iconv wants a pointer to non-const input, so it works on a copy.
  std::string input(in);
  char* src = input.data();
  std::size_t src_left = input.size();
  char buffer[4096];
  bool ok = true;
  while (src_left > 0) {
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    const std::size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    // E2BIG only says that the output buffer is full: what was converted has been appended, and
    // the loop goes on from where `src` now stands. Other errors, such as a character cut off at
    // the end of the input, stop the conversion.
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  if (ok) {
    // Flush any state the converter still holds.
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    ok = iconv(cd, nullptr, nullptr, &dst, &dst_left) != static_cast<std::size_t>(-1);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
  }
  // Both outcomes pass here, so the converter is closed before either return.
  iconv_close(cd);
  if (!ok) return util::fail(fmt::format("invalid sequence converting from {} to {}", from, to));
  return out;
}

// Comma-separated rows with double-quote quoting. Lines end with CR LF, LF or CR; an empty
// line is no row. A quote that opens nowhere, one left open and text after a closing quote
// are errors.
std::optional<std::vector<Row>> read_csv(std::string_view text) {
  std::vector<Row> rows;
  Row row;
  std::string cell;
  // Tells an empty line from a row whose cells are empty: a comma, a quote or any other character
  // sets it, a line end alone does not.
  bool row_started = false;
  std::size_t i = 0;
  const auto end_cell = [&] {
    row.push_back(std::move(cell));
    cell.clear();
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' && cell.empty() && (i == 0 || text[i - 1] == ',' || text[i - 1] == '\n' || text[i - 1] == '\r')) {
      // A quoted cell: runs to the quote not doubled.
      row_started = true;
      ++i;
      for (;;) {
        if (i >= text.size()) return std::nullopt;
        if (text[i] == '"') {
          // A doubled quote stands for one: "a""b" reads as a"b.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        cell += text[i++];
      }
      // The separator itself is left for the main loop, which ends the cell or the row there.
      if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') return std::nullopt;
      continue;
    }
    if (c == '"') return std::nullopt;
    if (c == ',') {
      // A comma has a cell on both sides, so a line of a single comma becomes a row of two empty
      // cells.
      row_started = true;
      end_cell();
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (row_started) {
        end_cell();
        rows.push_back(std::move(row));
        row.clear();
        row_started = false;
      }
      // CR LF is taken as one line end.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    row_started = true;
    cell += c;
    ++i;
  }
  // The last row counts even when the text does not finish with a line end.
  if (row_started) {
    end_cell();
    rows.push_back(std::move(row));
  }
  return rows;
}

// Quotes only where a cell needs it; a row of one empty cell is written as "" so that it
// stays a row. Every row must be as wide as the first.
std::optional<std::string> write_csv(const std::vector<Row>& rows) {
  std::string out;
  for (const Row& row : rows) {
    // The width is measured against the first row of the table, which may stand above the header
    // row.
    if (row.size() != rows.front().size()) return std::nullopt;
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (k > 0) out += ',';
      const std::string& cell = row[k];
      // Day cells built by `fill`, such as 9:00,18:00, hold commas and so are always quoted;
      // unquoted they would spill into the next days' columns.
      const bool quote = cell.find_first_of(",\"\r\n") != std::string::npos || (row.size() == 1 && cell.empty());
      if (!quote) {
        out += cell;
        continue;
      }
      out += '"';
      for (const char c : cell) {
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

// The whole text must be one number: 05 gives 5, while an empty text, 5a, a leading space or a
// value beyond 64 bits gives nothing.
std::optional<std::int64_t> whole_number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The day of the month a header cell names, if any.
std::optional<std::uint32_t> header_day(std::string_view raw, std::int32_t year, std::uint32_t month) {
  std::string_view cell = util::trim(raw);
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  while (cell.starts_with(bom)) cell.remove_prefix(bom.size());

  std::optional<std::int64_t> day;
  const std::size_t nen = cell.find("年");
  const std::size_t tsuki = cell.find("月");
  // With both marks present the year and month must match exactly: for March 2024, 2024年3月5日(火)
  // gives 5 and 2024年4月5日 gives nothing. The day is the run of digits directly after 月, so what
  // follows it is ignored.
  if (nen != std::string_view::npos && tsuki != std::string_view::npos) {
    const std::size_t after_nen = nen + std::string_view("年").size();
    if (tsuki < after_nen) return std::nullopt;
    if (whole_number(cell.substr(0, nen)) != year) return std::nullopt;
    if (whole_number(cell.substr(after_nen, tsuki - after_nen)) != static_cast<std::int64_t>(month)) return std::nullopt;
    const std::string_view rest = cell.substr(tsuki + std::string_view("月").size());
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    day = whole_number(rest.substr(0, digits));
  } else {
    // Otherwise the runs of digits decide. For March 2024 a lone 5 is day 5, 3/5 is day 5, and
    // both 2024/03/05 and 3/5/2024 are day 5; 4/5 names another month and gives nothing.
    std::vector<std::optional<std::int64_t>> numbers;
    for (std::size_t i = 0; i < cell.size();) {
      if (cell[i] < '0' || cell[i] > '9') {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < cell.size() && cell[j] >= '0' && cell[j] <= '9') ++j;
      // A run too long for 64 bits still takes its place in the list, as an empty value, so the
      // numbers after it keep their positions.
      numbers.push_back(whole_number(cell.substr(i, j - i)));
      i = j;
    }
    const auto is = [](const std::optional<std::int64_t>& n, std::int64_t v) { return n && *n == v; };
    if (numbers.size() == 1) {
      day = numbers[0];
    } else if (numbers.size() == 2) {
      if (is(numbers[0], month)) day = numbers[1];
    } else if (numbers.size() >= 3) {
      if (is(numbers[0], year) && is(numbers[1], month)) {
        day = numbers[2];
      } else if (is(numbers[0], month)) {
        day = numbers[1];
      }
    }
  }
  // The range follows the month, so 31 is no day in April.
  if (!day || *day < 1 || *day > static_cast<std::int64_t>(db::days_in_month(year, month))) return std::nullopt;
  return static_cast<std::uint32_t>(*day);
}

// The header row: where the employee ids stand, where the names stand, which column holds
// which day.
struct Header {
  std::size_t row = 0;
  std::size_t id_col = 0;
  std::optional<std::size_t> name_col;
  // Day of the month to column index; in a header that `find_header` returns, each day of the
  // month has an entry.
  std::map<std::uint32_t, std::size_t> day_cols;
};

// Takes the first row that has both an id cell and a column for each day of the month. Rows above
// it, such as titles, are passed over.
std::optional<Header> find_header(const std::vector<Row>& rows, std::int32_t year, std::uint32_t month) {
  const std::uint32_t days = db::days_in_month(year, month);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const auto id = std::find_if(row.begin(), row.end(), [](const std::string& c) { return c.contains("従業員ID"); });
    if (id == row.end()) continue;
    Header header;
    header.row = r;
    header.id_col = static_cast<std::size_t>(id - row.begin());
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (k == header.id_col) continue;
      // If two cells name the same day, the later column wins.
      if (auto day = header_day(row[k], year, month)) header.day_cols[*day] = k;
    }
    // A line that merely mentions the id, or a header for a different month, falls short here and
    // the search goes on: April needs 30 distinct days.
    if (header.day_cols.size() != days) continue;
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (row[k].contains("氏名") || row[k].contains("従業員名")) {
        header.name_col = k;
        break;
      }
    }
    return header;
  }
  return std::nullopt;
}

// Hours unpadded, minutes in two digits; 1440 is 24:00.
std::string clock(std::int64_t minute) { return fmt::format("{}:{:02}", minute / 60, minute % 60); }

bool blank(std::string_view cell) { return util::trim(cell).empty(); }

}  // namespace

// CP932 is the Windows form of Shift_JIS. Both directions fail rather than substitute, so a
// character that cannot be carried over is never silently altered.
Result<std::string> decode_cp932(std::string_view bytes) { return convert("UTF-8", "CP932", bytes); }

Result<std::string> encode_cp932(std::string_view utf8) { return convert("CP932", "UTF-8", utf8); }

// Refusals about the template's form come first, then those about ids in the document, then those
// met while filling. The template's other cells are carried through as they were read.
Result<std::string> fill(const Company& company, std::int32_t year, std::uint32_t month, std::int64_t store_id,
                         std::string_view template_bytes) {
  if (year < 2000 || year > 2100 || month < 1 || month > 12) return util::fail(std::string(work::month_refused));
  if (std::none_of(company.stores.begin(), company.stores.end(), [&](const Branch& b) { return b.id == store_id; })) {
    return util::fail(std::string(no_store));
  }
  auto text = decode_cp932(template_bytes);
  if (!text) return util::fail(std::string(not_shift_jis));
  auto parsed = read_csv(*text);
  if (!parsed) return util::fail(std::string(unreadable_csv));
  std::vector<Row>& rows = *parsed;
  const auto found = find_header(rows, year, month);
  if (!found) return util::fail(std::string(no_header));
  const Header& header = *found;
  const std::size_t width = rows[header.row].size();
  const std::size_t first_data = header.row + 1;

  // Who is who: the jinjer ids in the document, its people by id.
  std::map<std::string, std::int64_t> by_jinjer_id;
  std::map<std::int64_t, std::string> jinjer_id_of;
  for (const Person& person : company.people) {
    const policy::PersonProfile* profile = policy::profile_of(company.planning_policy, person.staff.id);
    if (!profile || profile->jinjer_id.empty()) continue;
    // `emplace` refuses a second person with the same id; without this stop a row could receive
    // the wrong person's duties.
    if (!by_jinjer_id.emplace(profile->jinjer_id, person.staff.id).second) {
      return util::fail(std::string(id_twice_in_document));
    }
    jinjer_id_of.emplace(person.staff.id, profile->jinjer_id);
  }

  const std::string prefix = fmt::format("{:04}-{:02}-", year, month);
  std::set<std::int64_t> workers;
  std::map<std::int64_t, std::vector<const Duty*>> month_duties;  // by person, in document order
  for (const Duty& duty : company.duties) {
    if (!duty.date.starts_with(prefix)) continue;
    // Duties at other stores are kept too: a day worked elsewhere must not be written as a day off
    // here.
    month_duties[duty.person_id].push_back(&duty);
    if (duty.store_id == store_id) workers.insert(duty.person_id);
  }
  // Someone who works here but has no jinjer id could not be matched to a row, and the shifts
  // would drop out of the file.
  for (const std::int64_t worker : workers) {
    if (!jinjer_id_of.contains(worker)) return util::fail(std::string(worker_without_id));
  }
  // True for a member of the store and for anyone with a duty there this month, so helpers from
  // other stores are included.
  const auto belongs = [&](std::int64_t person_id) {
    if (workers.contains(person_id)) return true;
    for (const Person& person : company.people) {
      if (person.staff.id != person_id) continue;
      return std::any_of(person.memberships.begin(), person.memberships.end(),
                         [&](const Membership& m) { return m.store_id == store_id; });
    }
    return false;
  };

  // A template without anyone in it gets a row for everyone who belongs.
  const auto has_id = [&](const Row& row) { return row.size() > header.id_col && !blank(row[header.id_col]); };
  if (std::none_of(rows.begin() + static_cast<std::ptrdiff_t>(first_data), rows.end(), has_id)) {
    // Rows with content but no id are refused, since they cannot be matched and the cut below
    // would lose them.
    const bool anything = std::any_of(rows.begin() + static_cast<std::ptrdiff_t>(first_data), rows.end(),
                                      [](const Row& row) { return std::any_of(row.begin(), row.end(), [](const std::string& c) { return !blank(c); }); });
    if (anything) return util::fail(std::string(rows_without_id));
    // Only blank rows are left at this point; removing them puts the new rows directly under the
    // header.
    rows.resize(first_data);
    for (const Person& person : company.people) {
      const auto id = jinjer_id_of.find(person.staff.id);
      // Members without a jinjer id are left out here. They cannot be workers of the month, who
      // were checked above.
      if (id == jinjer_id_of.end() || !belongs(person.staff.id)) continue;
      // A name or number stored with a control character before they were refused would
      // reach jinjer's importer unseen.
      if (util::holds_control(id->second) || (header.name_col && util::holds_control(person.staff.name))) {
        return util::fail(std::string(unusable_character));
      }
      Row row(width);
      row[header.id_col] = id->second;
      if (header.name_col) row[*header.name_col] = person.staff.name;
      rows.push_back(std::move(row));
    }
  }

  // Dereferencing is valid because a header that was found has a column for each day, so the map
  // is not empty.
  const std::size_t last_date_col =
      std::max_element(header.day_cols.begin(), header.day_cols.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->second;
  const std::uint32_t days = db::days_in_month(year, month);
  std::set<std::int64_t> seen;
  for (std::size_t r = first_data; r < rows.size(); ++r) {
    Row& row = rows[r];
    if (row.size() <= header.id_col) continue;
    // The id cell is trimmed before the lookup. A row whose id belongs to nobody in the document
    // keeps its content.
    const auto known = by_jinjer_id.find(std::string(util::trim(row[header.id_col])));
    if (known == by_jinjer_id.end()) continue;
    const std::int64_t person_id = known->second;
    // This comes before the check on belonging, so a repeated id is refused even for someone of
    // another store.
    if (!seen.insert(person_id).second) return util::fail(std::string(id_twice_in_template));
    if (!belongs(person_id)) continue;
    // The row may stop short of the last day, and the cells below are written by index.
    if (row.size() < std::max(header.id_col, last_date_col) + 1) row.resize(std::max(header.id_col, last_date_col) + 1);
    // Someone without duties gets an empty list here and so a month of days off.
    const std::vector<const Duty*>& duties = month_duties[person_id];
    // Each day is written, so whatever the template held in these cells is replaced.
    for (std::uint32_t day = 1; day <= days; ++day) {
      const std::string date = db::date_str(year, month, day);
      const Duty* here = nullptr;
      bool elsewhere = false;
      for (const Duty* duty : duties) {
        if (duty->date != date) continue;
        if (duty->store_id != store_id) {
          elsewhere = true;
          continue;
        }
        // Only duties at this store clash; one here and one elsewhere on the same date yields the
        // cell for the one here.
        if (here != nullptr) {
          return util::fail(fmt::format("{}に同じ職員の勤務が複数あります。ジンジャーの1日1セルに表せません", date));
        }
        here = duty;
      }
      // Stays empty when the person works only at another store that day: neither a shift here nor
      // a day off.
      std::string cell;
      if (here != nullptr) {
        // jinjer writes a time past midnight in a form of its own; better to stop than guess.
        if (here->to_min > db::minutes_per_day || here->break_start_min + here->break_min > db::minutes_per_day) {
          return util::fail(fmt::format("{}の夜間勤務はジンジャーの時刻表記を確認してから出力してください", here->date));
        }
        // From 540 to 1080 with 60 minutes of break at 720 the cell reads 9:00,18:00,12:00,13:00;
        // without a break it holds just the first two times.
        cell = clock(here->from_min) + "," + clock(here->to_min);
        if (here->break_min >= 1) {
          cell += "," + clock(here->break_start_min) + "," + clock(here->break_start_min + here->break_min);
        }
      } else if (!elsewhere) {
        cell = "休み";
      }
      row[header.day_cols.at(day)] = std::move(cell);
    }
  }
  // A template that lists people is not extended, so a worker it lacks is refused here instead of
  // losing the shifts.
  for (const std::int64_t worker : workers) {
    if (!seen.contains(worker)) return util::fail(std::string(worker_missing));
  }
  // Counts each row below the header, including those left untouched.
  if (rows.size() - first_data > max_data_rows) return util::fail(std::string(too_many_rows));

  // Templates whose person rows stop short of the last column are common; they are filled out
  // to the header's width rather than refused.
  for (std::size_t r = first_data; r < rows.size(); ++r) {
    // Rows are only lengthened; one longer than the first row of the table is refused by
    // `write_csv`.
    if (rows[r].size() < width) rows[r].resize(width);
  }
  const auto csv = write_csv(rows);
  if (!csv) return util::fail("CSV error: rows of unequal length");
  // Fails when a cell, for example a name put into a new row, holds a character that CP932 does
  // not have.
  auto bytes = encode_cp932(*csv);
  if (!bytes) return util::fail(std::string(unusable_character));
  return bytes;
}

}  // namespace company::jinjer
