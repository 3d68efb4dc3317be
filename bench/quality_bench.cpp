// How good the slot search's rosters are against the best a roster can be. For each generated
// shop it runs the search as the "make" command does (seed 20260901, the month's own limits),
// writes the same month as a mixed-integer program (quality_model.hpp) and has CBC solve it
// under a time limit, then prints per shop: the search's score, the lower bound CBC proves,
// the score of CBC's own roster, how many slots each fills against the most any roster can
// fill, the times and the ratios; and a summary against the quality goals.
//
// Every run also checks the program against the score: CBC's roster and the search's roster
// are each scored by the program and by `engine::heuristic::score`, and the two must differ
// by exactly the fairness terms the program leaves out; both rosters must pass the hard rules.
// A failed check is printed and makes the exit status 1, which is what the smoke test watches.
//
//   nemorika_quality [--tiers 5,15,30:7,30:14] [--shops N] [--first-seed K]
//                    [--time-limit S] [--fill-time-limit S] [--cut days|needs]
//                    [--cbc PATH] [--keep-files] [--smoke]
//
// Shop k of a tier is the generator's shop of seed K + k.
// A tier "30:7" is a 30-staff shop planned for its first 7 days only. With --cut days (the
// default) the month itself is cut short; with --cut needs the month stays whole and only its
// needs after those days are dropped, so every roster pays for the empty weeks alike.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cbc.hpp"
#include "db/constraints.hpp"
#include "db/plan.hpp"
#include "engine/engine.hpp"
#include "engine/heuristic.hpp"
#include "engine/state.hpp"
#include "quality_model.hpp"
#include "shops.hpp"

namespace {

constexpr std::uint64_t kSeed = 20260901;
constexpr int kSkipped = 77;  // the test runner's code for a test that could not run

struct Tier {
  std::size_t staff = 0;
  std::optional<std::size_t> days;  // plan only the first days
  [[nodiscard]] std::string label() const {
    std::string out = std::to_string(staff);
    if (days) {
      out += '/';
      out += std::to_string(*days);
      out += 'd';
    }
    return out;
  }
};

struct Options {
  std::vector<Tier> tiers{{5, {}}, {15, {}}, {30, 7}, {30, 14}};
  std::size_t shops = 8;
  std::uint64_t first_seed = 1;
  double time_limit = 60;
  double fill_time_limit = 20;
  bool cut_days = true;
  std::string cbc = "cbc";
  bool keep_files = false;
};

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "nemorika_quality: " << problem << "\n"
            << "usage: nemorika_quality [--tiers 5,15,30:7,30:14] [--shops N] [--first-seed K] [--time-limit S]\n"
            << "                        [--fill-time-limit S] [--cut days|needs] [--cbc PATH] [--keep-files] [--smoke]\n";
  std::exit(2);
}

std::size_t count_of(const std::string& text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value == 0) usage("not a positive whole number: " + text);
  return static_cast<std::size_t>(value);
}

double seconds_of(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(value > 0)) usage("not a positive number of seconds: " + text);
  return value;
}

std::vector<Tier> tiers_of(const std::string& text) {
  std::vector<Tier> out;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    const std::string item = text.substr(from, comma - from);
    const std::size_t colon = item.find(':');
    Tier tier{.staff = count_of(item.substr(0, colon)), .days = std::nullopt};
    if (colon != std::string::npos) tier.days = count_of(item.substr(colon + 1));
    out.push_back(tier);
    from = comma + 1;
  }
  return out;
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--tiers") options.tiers = tiers_of(value());
    else if (arg == "--shops") options.shops = count_of(value());
    else if (arg == "--first-seed") options.first_seed = count_of(value());
    else if (arg == "--time-limit") options.time_limit = seconds_of(value());
    else if (arg == "--fill-time-limit") options.fill_time_limit = seconds_of(value());
    else if (arg == "--cbc") options.cbc = value();
    else if (arg == "--keep-files") options.keep_files = true;
    else if (arg == "--cut") {
      const std::string how = value();
      if (how != "days" && how != "needs") usage("--cut takes days or needs");
      options.cut_days = how == "days";
    } else if (arg == "--smoke") {
      options.tiers = {{5, {}}};
      options.shops = 2;
      options.time_limit = 5;
      options.fill_time_limit = 5;
    } else {
      usage("unknown option " + arg);
    }
  }
  return options;
}

// The month planned for its first `days` days only: either the month is cut short, or only its
// needs are.
void keep_first_days(db::plan::PlanInput& plan, std::size_t days, bool cut_month) {
  std::erase_if(plan.needs, [&](const db::plan::PlanNeed& need) { return need.day >= days; });
  if (!cut_month || days >= plan.days.size()) return;
  plan.days.resize(days);
  for (auto& member : plan.staff) {
    member.available_days.resize(days);
    member.fixed_days.resize(days);
    member.prefer_rest_days.resize(days);
    member.time_wishes.resize(days);
  }
}

// A folder of its own under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  explicit TempFolder(bool keep) : keep_(keep) {
    std::string pattern = (std::filesystem::temp_directory_path() / "nemorika-quality-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::cerr << "nemorika_quality: cannot make a temporary folder\n";
      std::exit(1);
    }
    path_ = pattern;
  }
  ~TempFolder() {
    if (keep_) {
      std::cerr << "files kept in " << path_ << '\n';
    } else {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool keep_;
};

// A roster as the search's state: its score, its terms, the slots it fills, and how many of its
// placements found no slot.
struct Scored {
  std::int64_t score = 0;
  std::int64_t fairness = 0;
  quality::Terms terms;
  std::size_t filled = 0;
  std::size_t dropped = 0;
  // The empty slots by what stands in the way of filling them: a candidate free that day whom
  // the hard rules allow (so only the score keeps the slot empty); free candidates, but the
  // hard rules refuse each; no candidate free that day at all.
  std::size_t empty_allowed = 0;
  std::size_t empty_refused = 0;
  std::size_t empty_none_free = 0;
};

Scored score_of(const db::constraints::Constraints& rules, std::span<const db::Placement> roster) {
  engine::heuristic::Work work = engine::heuristic::prepare(rules, {});
  engine::heuristic::occupy(rules, work, roster);
  Scored out;
  out.score = engine::heuristic::score(rules.plan(), work);
  out.terms = quality::terms(rules.plan(), work);
  out.fairness = out.terms.fairness;
  out.filled = static_cast<std::size_t>(
      std::count_if(work.slot_staff.begin(), work.slot_staff.end(), [](const auto& holder) { return holder.has_value(); }));
  out.dropped = roster.size() - out.filled;
  for (std::size_t t = 0; t < work.slots.size(); ++t) {
    if (work.slot_staff[t]) continue;
    bool free = false;
    bool allowed = false;
    for (const std::size_t s : work.candidates[t]) {
      if (work.staff_days[s][work.slots[t].day]) continue;
      free = true;
      allowed = allowed || work.can_place(rules, t, s);
    }
    (allowed ? out.empty_allowed : free ? out.empty_refused : out.empty_none_free) += 1;
  }
  return out;
}

// The placements that the hard rules refuse beside all the others.
std::size_t refused(const db::constraints::Constraints& rules, std::span<const db::Placement> roster) {
  std::size_t out = 0;
  std::vector<db::Placement> others;
  for (std::size_t i = 0; i < roster.size(); ++i) {
    others.clear();
    for (std::size_t j = 0; j < roster.size(); ++j) {
      if (j != i) others.push_back(roster[j]);
    }
    if (!rules.can_place(roster[i], others)) ++out;
  }
  return out;
}

struct Row {
  std::string shop;
  std::size_t slots = 0;
  Scored search;
  double search_ms = 0;
  std::optional<double> bound;
  bool optimal = false;
  std::optional<Scored> cbc;
  std::optional<double> cbc_best_s;      // time to its best solution
  std::optional<double> cbc_match_s;     // time to a solution as good as the search's
  double cbc_s = 0;
  std::optional<double> max_filled;      // the most slots any roster fills
  double model_ms = 0;                   // writing the program, before CBC starts
  bool max_filled_proven = false;
};

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string grouped(std::int64_t value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out = value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string or_dash(const std::optional<std::string>& text) { return text ? *text : "—"; }

void print_header() {
  std::cout << "| shop | slots | search score | lower bound | search / bound | CBC roster score | search / best known | search fairness "
               "| filled search / CBC / max | search ms | CBC s to best | CBC s to match | CBC s in all | match / search time |\n"
            << "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n";
}

// The best score a roster is known to reach: the search's or CBC's, whichever is lower. The
// true optimum lies between the lower bound and this.
std::int64_t best_known(const Row& row) {
  return std::max<std::int64_t>(row.cbc ? std::min(row.search.score, row.cbc->score) : row.search.score, 1);
}

void print_row(const Row& row) {
  const auto bound = row.bound ? std::optional<std::string>(grouped(std::llround(std::ceil(*row.bound - 1e-6))) +
                                                             (row.optimal ? " (opt)" : ""))
                               : std::nullopt;
  const auto ratio = row.bound && *row.bound > 0
                         ? std::optional<std::string>(fixed(static_cast<double>(row.search.score) / *row.bound, 3))
                         : std::nullopt;
  const std::string max_fill =
      row.max_filled ? (row.max_filled_proven ? "" : "≤") + std::to_string(std::llround(*row.max_filled)) : "—";
  const std::string fills = std::to_string(row.search.filled) + " / " +
                            (row.cbc ? std::to_string(row.cbc->filled) : std::string("—")) + " / " + max_fill;
  const auto match = row.cbc_match_s ? std::optional<std::string>(fixed(*row.cbc_match_s, 2))
                                     : std::optional<std::string>("> " + fixed(row.cbc_s, 0));
  const double search_s = std::max(row.search_ms, 0.001) / 1000.0;
  const auto speed = row.cbc_match_s ? fixed(*row.cbc_match_s / search_s, 1) : "> " + fixed(row.cbc_s / search_s, 1);
  std::cout << "| " << row.shop << " | " << row.slots << " | " << grouped(row.search.score) << " | " << or_dash(bound)
            << " | " << or_dash(ratio) << " | " << (row.cbc ? grouped(row.cbc->score) : "—") << " | "
            << fixed(static_cast<double>(row.search.score) / static_cast<double>(best_known(row)), 3) << " | "
            << grouped(row.search.fairness) << " | " << fills << " | " << fixed(row.search_ms, 1) << " | "
            << (row.cbc_best_s ? fixed(*row.cbc_best_s, 2) : "—") << " | " << or_dash(match) << " | "
            << fixed(row.cbc_s, 2) << " | " << speed << " |\n";
}

// Where the two rosters' scores come from, term by term: the search's, then CBC's.
void print_terms(const std::vector<Row>& rows) {
  std::cout << "\n| shop | empty slots | coverage | long runs | desired days | desired hours | rest wishes | fixed days "
               "| two days off | kept | fairness |\n"
            << "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n";
  using Field = std::int64_t quality::Terms::*;
  constexpr Field fields[] = {&quality::Terms::empty,         &quality::Terms::coverage, &quality::Terms::runs,
                              &quality::Terms::desired_days,  &quality::Terms::desired_hours,
                              &quality::Terms::rest,          &quality::Terms::fixed,    &quality::Terms::days_off,
                              &quality::Terms::kept,          &quality::Terms::fairness};
  for (const Row& row : rows) {
    std::cout << "| " << row.shop;
    for (const Field field : fields) {
      std::cout << " | " << grouped(row.search.terms.*field) << " / "
                << (row.cbc ? grouped(row.cbc->terms.*field) : std::string("—"));
    }
    std::cout << " |\n";
  }
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void print_summary(const std::vector<Row>& rows) {
  std::size_t fills_known = 0;
  std::size_t fills_equal = 0;
  std::size_t proven = 0;
  std::size_t search_beats_cbc = 0;
  std::vector<double> gaps;
  std::vector<double> linear_gaps;
  std::vector<double> known_gaps;
  Scored short_of_most;  // the empty slots of the searches that fill fewer than the most
  std::vector<double> speeds;
  std::size_t fast = 0;
  std::size_t slow = 0;
  std::size_t unknown = 0;
  double model_ms = 0;
  for (const Row& row : rows) {
    if (row.max_filled && row.max_filled_proven) {
      ++fills_known;
      if (static_cast<double>(row.search.filled) >= *row.max_filled - 0.5) ++fills_equal;
    }
    if (row.optimal) ++proven;
    if (row.cbc && row.search.score <= row.cbc->score) ++search_beats_cbc;
    if (row.bound && *row.bound > 0) {
      gaps.push_back(static_cast<double>(row.search.score) / *row.bound - 1);
      linear_gaps.push_back(static_cast<double>(row.search.score - row.search.fairness) / *row.bound - 1);
    }
    if (row.max_filled && static_cast<double>(row.search.filled) < *row.max_filled - 0.5) {
      short_of_most.empty_allowed += row.search.empty_allowed;
      short_of_most.empty_refused += row.search.empty_refused;
      short_of_most.empty_none_free += row.search.empty_none_free;
    }
    known_gaps.push_back(static_cast<double>(row.search.score) / static_cast<double>(best_known(row)) - 1);
    const double search_s = std::max(row.search_ms, 0.001) / 1000.0;
    if (row.cbc_match_s) {
      speeds.push_back(*row.cbc_match_s / search_s);
      (*row.cbc_match_s >= 10 * search_s ? fast : slow) += 1;
    } else if (row.cbc_s >= 10 * search_s) {
      ++fast;  // CBC never matched the search within a limit ten times the search's time
    } else {
      ++unknown;
    }
    model_ms += row.model_ms;
  }
  const auto n = static_cast<double>(std::max<std::size_t>(rows.size(), 1));
  std::cout << "\nshops: " << rows.size() << ", of which CBC proved its roster optimal for the program: " << proven
            << '\n'
            << "unfilled equal to the fewest possible: " << fills_equal << " of " << fills_known
            << " shops with a proven maximum (goal: at least 95 %)\n"
            << "median (search score / lower bound − 1): " << fixed(100 * median(gaps), 1) << " % over " << gaps.size()
            << " shops (goal: at most 10 %); against the best roster known: " << fixed(100 * median(known_gaps), 1)
            << " %; the search's score less its fairness against the bound: " << fixed(100 * median(linear_gaps), 1)
            << " %\n"
            << "empty slots of the searches that fill fewer than the most: " << short_of_most.empty_none_free
            << " with every candidate working elsewhere that day, " << short_of_most.empty_refused
            << " with free candidates whom the hard rules refuse, " << short_of_most.empty_allowed
            << " with a free candidate the rules allow\n"
            << "search at least 10 times faster than CBC reaching its score: " << fast << " of " << fast + slow
            << (unknown > 0 ? " (" + std::to_string(unknown) + " not decided: CBC's limit too short)" : std::string())
            << "; median (CBC's time to match / search's time): " << fixed(median(speeds), 2) << '\n'
            << "search's score at or below the score of CBC's roster (which ignores fairness): " << search_beats_cbc
            << " of " << rows.size() << '\n'
            << "writing the program took " << fixed(model_ms / n, 1) << " ms per shop on average (not in CBC's times)\n";
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  if (!cbc::available(options.cbc)) {
    std::cerr << "nemorika_quality: cannot run " << options.cbc << " (Debian package coinor-cbc)\n";
    return kSkipped;
  }
  TempFolder folder(options.keep_files);
  std::vector<std::string> failures;
  std::vector<Row> rows;
  const auto fail = [&](const std::string& shop, const std::string& what) { failures.push_back(shop + ": " + what); };

  print_header();
  for (const Tier& tier : options.tiers) {
    for (std::uint64_t k = 0; k < options.shops; ++k) {
      const std::uint64_t seed = options.first_seed + k;
      auto made = shops::make_plan({.staff = tier.staff, .needs = shops::Needs::slots, .seed = seed});
      if (!made) {
        std::cerr << "shop generator: " << made.error() << '\n';
        return 1;
      }
      db::plan::PlanInput plan = std::move(*made);
      if (tier.days) keep_first_days(plan, *tier.days, options.cut_days);
      Row row;
      row.shop = tier.label() + " #" + std::to_string(seed);

      const auto limits = engine::Limits::for_problem(plan);
      const auto started = std::chrono::steady_clock::now();
      const engine::Solution found =
          engine::heuristic::Heuristic{}.solve_keeping(plan, {}, limits.budget_ms, limits.stall_limit, kSeed);
      row.search_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

      const db::constraints::Constraints rules(plan);
      const engine::heuristic::Work empty = engine::heuristic::prepare(rules, {});
      row.slots = empty.slots.size();
      row.search = score_of(rules, found.placements);
      if (row.search.terms.total() != row.search.score) {
        fail(row.shop, "the search's score " + grouped(row.search.score) + " is not the sum of its terms, " +
                           grouped(row.search.terms.total()));
      }
      if (row.search.dropped > 0) fail(row.shop, "the search's roster has placements no slot takes");
      if (const std::size_t n = refused(rules, found.placements); n > 0) {
        fail(row.shop, std::to_string(n) + " of the search's placements break a hard rule");
      }

      const auto writing = std::chrono::steady_clock::now();
      const quality::Model model(rules, empty);
      const std::string score_lp = quality::lp_text(model.program(quality::Goal::score));
      row.model_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - writing).count();
      if (model.one_sided_pairs() > 0) {
        fail(row.shop, std::to_string(model.one_sided_pairs()) + " pairs of placements conflict one way only");
      }
      const std::string stem = "shop-" + std::to_string(tier.staff) + "-" + std::to_string(tier.days.value_or(0)) +
                               "-" + std::to_string(seed);

      // The search's roster priced by the program must come to its score less fairness.
      if (model.unexpressed(found.placements) > 0) fail(row.shop, "the program cannot express the search's roster");
      const auto priced = cbc::solve(options.cbc, folder.path(), stem + "-search",
                                     quality::lp_text(model.pinned(found.placements)), options.time_limit);
      const double search_linear = static_cast<double>(row.search.score - row.search.fairness);
      if (!priced) {
        fail(row.shop, priced.error());
      } else if (!priced->has_solution) {
        fail(row.shop, "the program finds the search's roster infeasible");
      } else if (std::abs(priced->objective - search_linear) > 0.5) {
        fail(row.shop, "the program prices the search's roster at " + fixed(priced->objective, 1) + ", the score less "
                           "fairness is " + fixed(search_linear, 0));
      }

      const auto best = cbc::solve(options.cbc, folder.path(), stem, score_lp, options.time_limit);
      if (!best) {
        fail(row.shop, best.error());
      } else {
        row.cbc_s = best->seconds;
        row.optimal = best->optimal;
        row.bound = best->bound;
        if (row.bound && *row.bound > search_linear + 0.5) {
          fail(row.shop, "the lower bound " + fixed(*row.bound, 1) + " exceeds the search's score less fairness");
        }
        if (best->has_solution) {
          const std::vector<db::Placement> roster = model.roster(best->values);
          const Scored scored = score_of(rules, roster);
          row.cbc = scored;
          if (scored.terms.total() != scored.score) {
            fail(row.shop, "CBC's roster's score " + grouped(scored.score) + " is not the sum of its terms, " +
                               grouped(scored.terms.total()));
          }
          row.cbc_best_s = best->improvements.empty() ? best->seconds : best->improvements.back().first;
          for (const auto& [at, objective] : best->improvements) {
            if (objective <= search_linear + 0.5) {
              row.cbc_match_s = at;
              break;
            }
          }
          if (!row.cbc_match_s && best->objective <= search_linear + 0.5) row.cbc_match_s = row.cbc_best_s;
          if (scored.dropped > 0) fail(row.shop, std::to_string(scored.dropped) + " of CBC's placements take no slot");
          if (const std::size_t n = refused(rules, roster); n > 0) {
            fail(row.shop, std::to_string(n) + " of CBC's placements break a hard rule");
          }
          const double linear = static_cast<double>(scored.score - scored.fairness);
          if (std::abs(best->objective - linear) > 0.5) {
            fail(row.shop, "CBC's roster is worth " + fixed(best->objective, 1) + " in the program, its score less "
                               "fairness is " + fixed(linear, 0));
          }
        }
      }

      const auto most = cbc::solve(options.cbc, folder.path(), stem + "-fill",
                                   quality::lp_text(model.program(quality::Goal::fill)), options.fill_time_limit);
      if (!most) {
        fail(row.shop, most.error());
      } else if (most->optimal) {
        row.max_filled = -most->objective;
        row.max_filled_proven = true;
      } else if (most->bound) {
        row.max_filled = std::floor(-*most->bound + 1e-6);
      }
      if (row.max_filled && row.max_filled_proven &&
          static_cast<double>(std::max(row.search.filled, row.cbc ? row.cbc->filled : 0)) > *row.max_filled + 0.5) {
        fail(row.shop, "a roster fills more slots than the program's most");
      }

      print_row(row);
      std::cout.flush();
      rows.push_back(std::move(row));
    }
  }

  print_terms(rows);
  print_summary(rows);
  if (!failures.empty()) {
    std::cout << "\nchecks failed:\n";
    for (const std::string& failure : failures) std::cout << "  " << failure << '\n';
    return 1;
  }
  std::cout << "checks passed: the program prices both rosters at their score less fairness, and both keep the "
               "hard rules\n";
  return 0;
}
