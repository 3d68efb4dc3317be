#include "engine/heuristic.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "engine/random.hpp"
#include "engine/state.hpp"
#include "engine/timeline.hpp"
#include "util/bits.hpp"
#include "util/numeric.hpp"

namespace engine::heuristic {

namespace {

using db::Placement;
using db::plan::PlanInput;

// Weights of the greedy cost. They only rank candidates for one slot; the local search
// judges by the score (state.cpp), whose weights of the same ideas differ: the kGreedy names
// keep the two apart.
constexpr std::int64_t kOverTarget = 30;
constexpr std::int64_t kLoad = 300;
constexpr std::int64_t kGreedyRunExcess = 500;
constexpr std::int64_t kRunAtLimit = 40;
constexpr std::int64_t kPreferRest = 60;
constexpr std::int64_t kKeptSamePattern = -250;
constexpr std::int64_t kGreedyKeptOtherPattern = -80;
constexpr std::int64_t kWeekendLoad = 8;
constexpr std::int64_t kFixedDay = -200;
constexpr std::int64_t kGreedyCoverageShort = -300;
constexpr std::uint64_t kJitter = 5;
constexpr std::int64_t kGreedyMaxConsecutive = db::default_max_consecutive;
// The clock is read once every this many local-search steps: reading it costs more than a
// step that finds nothing to do.
constexpr std::uint64_t kClockEvery = 64;

bool contains(const std::vector<std::size_t>& list, std::size_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The position of the first staff member with the id.
std::optional<std::size_t> staff_index(const PlanInput& plan, std::int64_t staff_id) {
  const db::plan::PlanStaff* member = plan.find_staff(staff_id);
  if (member == nullptr) return std::nullopt;
  return static_cast<std::size_t>(member - plan.staff.data());
}

// The filled slots, a bit each, and a Fenwick tree of how many bits each word holds, so that
// the n-th filled or empty slot is a walk down the tree instead of a count over every word:
// a step's pick costs the same for a month of 5,000 slots as for one of 500.
class SlotSet {
 public:
  explicit SlotSet(std::size_t slots) : slots_(slots), bits_((slots + 63) / 64, 0), tree_(bits_.size() + 1, 0) {
    top_ = bits_.empty() ? 0 : std::bit_floor(bits_.size());
  }

  [[nodiscard]] std::size_t count() const { return count_; }

  // The slot must be empty for `fill` and filled for `empty`.
  void fill(std::size_t slot) {
    bits_[slot / 64] |= std::uint64_t{1} << (slot % 64);
    add(slot / 64, 1);
    ++count_;
  }
  void empty(std::size_t slot) {
    bits_[slot / 64] &= ~(std::uint64_t{1} << (slot % 64));
    add(slot / 64, -1);
    --count_;
  }

  // The slot at position `n` (from 0) among the filled ones, or among the empty ones, in slot
  // order; the number of slots when there are not that many.
  [[nodiscard]] std::size_t nth(std::size_t n, bool filled) const {
    const std::size_t have = filled ? count_ : slots_ - count_;
    if (n >= have) return slots_;
    // Down the tree: each node met covers the words from `word` on, and is skipped whole when
    // the position lies beyond it.
    std::size_t word = 0;
    for (std::size_t step = top_; step != 0; step >>= 1) {
      const std::size_t next = word + step;
      if (next > bits_.size()) continue;
      std::size_t here = tree_[next];
      if (!filled) here = std::min(next * 64, slots_) - word * 64 - here;
      if (here <= n) {
        word = next;
        n -= here;
      }
    }
    return word * 64 + util::nth_bit(filled ? bits_[word] : ~bits_[word], n);
  }

 private:
  void add(std::size_t word, int by) {
    for (std::size_t i = word + 1; i < tree_.size(); i += i & (~i + 1)) {
      tree_[i] = static_cast<std::uint32_t>(static_cast<std::int64_t>(tree_[i]) + by);
    }
  }

  std::size_t slots_;
  std::vector<std::uint64_t> bits_;
  // From 1: node i counts the filled slots of the last (i & −i) words up to word i − 1.
  std::vector<std::uint32_t> tree_;
  std::size_t top_ = 0;  // the largest power of two not above the word count
  std::size_t count_ = 0;
};

// Every staff member's days worked less his target, with the first of those furthest over and
// the first of those furthest under kept in a tournament tree: rebalancing reads the two off its
// root instead of walking the staff. Most changes are undone within the step, and only one step
// in four rebalances, so a change only marks its leaf; the climbs wait for the next question.
class Balance {
 public:
  struct Pick {
    std::size_t staff = 0;
    std::int64_t diff = 0;
  };

  explicit Balance(const std::vector<std::int64_t>& diffs)
      : leaves_(std::bit_ceil(std::max<std::size_t>(diffs.size(), 1))) {
    nodes_.assign(2 * leaves_, Node{});
    for (std::size_t s = 0; s < diffs.size(); ++s) nodes_[leaves_ + s] = Node{{s, diffs[s]}, {s, diffs[s]}};
    for (std::size_t i = leaves_ - 1; i > 0; --i) nodes_[i] = join(nodes_[2 * i], nodes_[2 * i + 1]);
  }

  void set(std::size_t staff, std::int64_t diff) {
    nodes_[leaves_ + staff] = Node{{staff, diff}, {staff, diff}};
    if (!stale_[staff]) {
      stale_[staff] = true;
      changed_.push_back(staff);
    }
  }

  // The first staff member with the highest difference, and the first with the lowest.
  [[nodiscard]] Pick highest() {
    settle();
    return nodes_[1].high;
  }
  [[nodiscard]] Pick lowest() {
    settle();
    return nodes_[1].low;
  }

 private:
  // Places past the staff hold values no difference reaches (a difference is days worked, at
  // least 0, less a target of at least 1), so they never win.
  struct Node {
    Pick high{0, std::numeric_limits<std::int64_t>::min()};
    Pick low{0, std::numeric_limits<std::int64_t>::max()};
  };

  void settle() {
    for (const std::size_t staff : changed_) {
      stale_[staff] = false;
      for (std::size_t i = (leaves_ + staff) / 2; i > 0; i /= 2) nodes_[i] = join(nodes_[2 * i], nodes_[2 * i + 1]);
    }
    changed_.clear();
  }

  // The left child holds the earlier staff, and wins a tie.
  static Node join(const Node& left, const Node& right) {
    return Node{right.high.diff > left.high.diff ? right.high : left.high,
                right.low.diff < left.low.diff ? right.low : left.low};
  }

  std::size_t leaves_;
  std::vector<Node> nodes_;  // from 1: node i's children are 2i and 2i + 1, the leaves from `leaves_`
  std::vector<bool> stale_ = std::vector<bool>(leaves_, false);  // per staff: his climb is owed
  std::vector<std::size_t> changed_;                             // those owed a climb
};

// One search: the input, its hard rules, the state and the generator, with the stages as
// member functions so that each reads as its own step.
class Search {
 public:
  Search(const PlanInput& plan, std::span<const Placement> kept, std::uint64_t seed, Scoring scoring)
      : plan_(plan),
        rules_(plan),
        random_(seed),
        work_(prepare(rules_, kept)),
        scoring_(scoring),
        worked_(plan.staff.size(), 0),
        filled_(work_.slots.size()),
        words_((plan.staff.size() + 63) / 64),
        busy_(plan.days.size() * words_, 0),
        options_(work_.slots.size() * words_, 0),
        balance_(initial_diffs()) {
    for (std::size_t t = 0; t < work_.slots.size(); ++t) {
      for (const std::size_t s : work_.candidates[t]) options_[t * words_ + s / 64] |= std::uint64_t{1} << (s % 64);
    }
  }

  void keep(std::span<const Placement> kept);
  void place_fixed_days();
  void fill_greedily();
  std::uint64_t improve(std::chrono::steady_clock::time_point start, std::uint64_t budget_ms,
                        std::uint64_t stall_limit);
  [[nodiscard]] std::vector<Placement> placements() const;

 private:
  [[nodiscard]] std::int64_t target(std::size_t staff) const {
    return std::max<std::int64_t>(plan_.staff[staff].staff.desired_days.value_or(work_.default_target), 1);
  }
  // Everybody's days worked less his target before anything is placed.
  [[nodiscard]] std::vector<std::int64_t> initial_diffs() const {
    std::vector<std::int64_t> diffs;
    for (std::size_t s = 0; s < plan_.staff.size(); ++s) diffs.push_back(util::sat_sub(0, target(s)));
    return diffs;
  }
  [[nodiscard]] std::int64_t days_worked(std::size_t staff) const { return worked_[staff]; }
  [[nodiscard]] bool works(std::size_t staff, std::size_t day) const {
    return work_.staff_days[staff][day].has_value();
  }
  [[nodiscard]] bool holds_on(std::size_t staff, std::size_t slot) const { return works(staff, work_.slots[slot].day); }
  [[nodiscard]] bool can_place(std::size_t slot, std::size_t staff) const {
    return work_.can_place(rules_, slot, staff);
  }
  [[nodiscard]] bool candidate(std::size_t slot, std::size_t staff) const {
    return (options_[slot * words_ + staff / 64] >> (staff % 64) & 1U) != 0;
  }
  // `Work::place` and `Work::remove`, keeping the day counts and the set of filled slots.
  void place(std::size_t slot, std::size_t staff);
  void remove(std::size_t slot);
  // The slot at position `n` (from 0) among the filled slots, or among the empty ones, in slot
  // order; there must be that many.
  [[nodiscard]] std::size_t nth_slot(std::size_t n, bool filled) const { return filled_.nth(n, filled); }
  [[nodiscard]] std::size_t filled_count() const { return filled_.count(); }
  [[nodiscard]] std::size_t empty_count() const { return work_.slots.size() - filled_.count(); }
  // The slot's candidates who hold no slot on its day, a bit each in staff order: word `w` of
  // them. Every candidate list of `prepare` is in staff order, so the k-th bit set is the k-th
  // such candidate of the list.
  [[nodiscard]] std::uint64_t free_word(std::size_t slot, std::size_t w) const {
    return options_[slot * words_ + w] & ~busy_[work_.slots[slot].day * words_ + w];
  }
  [[nodiscard]] std::size_t free_count(std::size_t slot) const;
  [[nodiscard]] std::size_t free_nth(std::size_t slot, std::size_t k) const;
  // The first slot in slot order that is empty, lies on `day` (with `pattern` when given), has
  // `staff` among its candidates and takes him.
  [[nodiscard]] std::optional<std::size_t> first_open_slot(std::size_t staff, std::size_t day,
                                                           std::optional<std::int64_t> pattern) const;
  [[nodiscard]] std::int64_t greedy_cost(std::size_t staff, std::size_t slot);

  // The local search's moves. Each answers whether it changed the state; `undo` then puts
  // the state back exactly.
  struct Undo {
    std::size_t slot_a = 0;
    std::optional<std::size_t> holder_a;
    std::size_t slot_b = 0;
    std::optional<std::size_t> holder_b;
    bool two = false;

    static Undo one(std::size_t slot, std::optional<std::size_t> holder) {
      return Undo{.slot_a = slot, .holder_a = holder, .slot_b = 0, .holder_b = std::nullopt, .two = false};
    }
  };
  bool fill(Undo& undo);
  bool reassign(Undo& undo);
  bool swap(Undo& undo);
  bool rebalance(Undo& undo);
  void revert(const Undo& undo);
  // Tells the book of every staff member whose slots the move behind `undo` changed.
  void refresh(ScoreBook& book, const Undo& undo) const;

  const PlanInput& plan_;
  const db::constraints::Constraints rules_;
  Random random_;
  Work work_;
  Scoring scoring_;
  std::vector<std::int64_t> worked_;  // per staff member: the days he holds a slot
  SlotSet filled_;
  // Staff sets as bit rows of `words_` words: per day those who hold a slot that day, per slot
  // its candidates. The moves pick among "candidates free that day" with a few word
  // operations rather than a walk over the candidates' days.
  std::size_t words_;
  std::vector<std::uint64_t> busy_;
  std::vector<std::uint64_t> options_;
  Balance balance_;
  std::vector<std::size_t> scratch_;
};

void Search::place(std::size_t slot, std::size_t staff) {
  work_.place(slot, staff);
  ++worked_[staff];
  balance_.set(staff, util::sat_sub(worked_[staff], target(staff)));
  busy_[work_.slots[slot].day * words_ + staff / 64] |= std::uint64_t{1} << (staff % 64);
  filled_.fill(slot);
}

void Search::remove(std::size_t slot) {
  if (const auto holder = work_.slot_staff[slot]) {
    --worked_[*holder];
    balance_.set(*holder, util::sat_sub(worked_[*holder], target(*holder)));
    busy_[work_.slots[slot].day * words_ + *holder / 64] &= ~(std::uint64_t{1} << (*holder % 64));
    filled_.empty(slot);
  }
  work_.remove(slot);
}

std::size_t Search::free_count(std::size_t slot) const {
  std::size_t n = 0;
  for (std::size_t w = 0; w < words_; ++w) n += util::count_bits(free_word(slot, w));
  return n;
}

std::size_t Search::free_nth(std::size_t slot, std::size_t k) const {
  for (std::size_t w = 0;; ++w) {
    const std::uint64_t bits = free_word(slot, w);
    const std::size_t here = util::count_bits(bits);
    if (k < here) return w * 64 + util::nth_bit(bits, k);
    k -= here;
  }
}

std::optional<std::size_t> Search::first_open_slot(std::size_t staff, std::size_t day,
                                                   std::optional<std::int64_t> pattern) const {
  for (std::size_t t = 0; t < work_.slots.size(); ++t) {
    const Slot& slot = work_.slots[t];
    if (work_.slot_staff[t] || slot.day != day || (pattern && slot.pattern_id != *pattern)) continue;
    if (candidate(t, staff) && can_place(t, staff)) return t;
  }
  return std::nullopt;
}

void Search::keep(std::span<const Placement> kept) {
  for (const Placement& duty : kept) {
    const auto s = staff_index(plan_, duty.staff_id);
    if (!s || duty.day >= plan_.days.size() || works(*s, duty.day)) continue;
    if (const auto t = first_open_slot(*s, duty.day, duty.pattern_id)) place(*t, *s);
  }
}

void Search::place_fixed_days() {
  for (std::size_t s = 0; s < plan_.staff.size(); ++s) {
    for (std::size_t day = 0; day < plan_.days.size(); ++day) {
      if (!db::plan::on_day(plan_.staff[s].fixed_days, day) || works(s, day)) continue;
      if (const auto t = first_open_slot(s, day, std::nullopt)) place(*t, s);
    }
  }
}

std::int64_t Search::greedy_cost(std::size_t s, std::size_t t) {
  const db::plan::PlanStaff& member = plan_.staff[s];
  const Slot& slot = work_.slots[t];
  const std::size_t day = slot.day;
  const std::size_t days = plan_.days.size();
  const std::int64_t d = days_worked(s);
  const std::int64_t goal = target(s);
  std::int64_t cost = 0;

  if (d >= goal) cost = util::sat_add(cost, util::sat_mul(util::sat_add(util::sat_sub(d, goal), 1), kOverTarget));
  cost = util::sat_add(cost, util::sat_mul(d, kLoad) / goal);

  // The run he would be in, reaching into the months beside when it touches an edge.
  const std::int64_t run =
      db::plan::run_through(day, days, work_.boundary[s], [&](std::size_t other) { return works(s, other); });
  const std::int64_t limit = member.staff.max_consecutive.value_or(kGreedyMaxConsecutive);
  if (run > limit) {
    cost = util::sat_add(cost, util::sat_mul(util::sat_sub(run, limit), kGreedyRunExcess));
  } else if (run == limit) {
    cost = util::sat_add(cost, kRunAtLimit);
  }

  if (db::plan::on_day(member.prefer_rest_days, day)) cost = util::sat_add(cost, kPreferRest);
  if (const auto& kept = work_.kept[s][day]) {
    cost = util::sat_add(cost, *kept == slot.pattern_id ? kKeptSamePattern : kGreedyKeptOtherPattern);
  }
  if (db::plan::weekend(plan_.days[day])) {
    std::int64_t weekends = 0;
    for (std::size_t other = 0; other < days; ++other) {
      if (db::plan::weekend(plan_.days[other]) && works(s, other)) ++weekends;
    }
    cost = util::sat_add(cost, kWeekendLoad * weekends);
  }
  if (db::plan::on_day(member.fixed_days, day)) cost = util::sat_add(cost, kFixedDay);

  for (const db::CoverageGroup& group : plan_.coverage) {
    const std::int64_t need = group.need_on(plan_.days[day].kind);
    if (need < 1 || !group.counts(member.staff.role_ids)) continue;
    std::int64_t count = 0;
    for (std::size_t other = 0; other < plan_.staff.size(); ++other) {
      if (works(other, day) && group.counts(plan_.staff[other].staff.role_ids)) ++count;
    }
    if (count < need) cost = util::sat_add(cost, kGreedyCoverageShort);
  }

  return util::sat_add(cost, static_cast<std::int64_t>(random_.below(kJitter)));
}

void Search::fill_greedily() {
  std::vector<std::size_t> order;
  for (std::size_t t = 0; t < work_.slots.size(); ++t) {
    if (!work_.slot_staff[t]) order.push_back(t);
  }
  // Scarcest first, so that a slot only one person can take is not given away to a slot
  // with plenty of choice.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return work_.candidates[a].size() < work_.candidates[b].size();
  });

  for (const std::size_t t : order) {
    std::optional<std::size_t> chosen;
    std::int64_t cheapest = 0;
    for (const std::size_t s : work_.candidates[t]) {
      if (holds_on(s, t) || !can_place(t, s)) continue;
      const std::int64_t cost = greedy_cost(s, t);
      if (!chosen || cost < cheapest) {
        chosen = s;
        cheapest = cost;
      }
    }
    if (chosen) place(t, *chosen);
  }
}

bool Search::fill(Undo& undo) {
  if (empty_count() == 0) return false;
  const std::size_t t = nth_slot(random_.below(empty_count()), false);

  scratch_.clear();
  for (std::size_t w = 0; w < words_; ++w) {
    for (std::uint64_t bits = free_word(t, w); bits != 0; bits &= bits - 1) {
      const std::size_t s = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      if (can_place(t, s)) scratch_.push_back(s);
    }
  }
  if (scratch_.empty()) return false;
  const std::size_t s = scratch_[random_.below(scratch_.size())];
  place(t, s);
  undo = Undo::one(t, std::nullopt);
  return true;
}

bool Search::reassign(Undo& undo) {
  if (filled_count() == 0) return false;
  const std::size_t t = nth_slot(random_.below(filled_count()), true);
  const std::size_t holder = *work_.slot_staff[t];

  // The holder works that day, so he is not among the free candidates.
  const std::size_t free = free_count(t);
  if (free == 0) return false;
  const std::size_t s = free_nth(t, random_.below(free));

  remove(t);
  if (!can_place(t, s)) {
    place(t, holder);
    return false;
  }
  place(t, s);
  undo = Undo::one(t, holder);
  return true;
}

bool Search::swap(Undo& undo) {
  if (filled_count() < 2) return false;
  const std::size_t i = nth_slot(random_.below(filled_count()), true);
  const std::size_t j = nth_slot(random_.below(filled_count()), true);
  if (i == j || work_.slots[i].day == work_.slots[j].day) return false;

  const std::size_t a = *work_.slot_staff[i];
  const std::size_t b = *work_.slot_staff[j];
  if (!candidate(i, b) || !candidate(j, a) || holds_on(a, j) || holds_on(b, i)) {
    return false;
  }

  remove(i);
  remove(j);
  if (can_place(i, b)) {
    place(i, b);
    if (can_place(j, a)) {
      place(j, a);
      undo = Undo{.slot_a = i, .holder_a = a, .slot_b = j, .holder_b = b, .two = true};
      return true;
    }
    remove(i);
  }
  place(i, a);
  place(j, b);
  return false;
}

bool Search::rebalance(Undo& undo) {
  if (plan_.staff.size() < 2) return false;
  const auto [over, most] = balance_.highest();
  const auto [under, least] = balance_.lowest();
  if (over == under || util::sat_sub(most, least) < 2) return false;

  // His slots are one a day: reading them off his days and sorting beats a walk over all slots.
  scratch_.clear();
  for (const auto& t : work_.staff_days[over]) {
    if (t && candidate(*t, under) && !holds_on(under, *t)) scratch_.push_back(*t);
  }
  if (scratch_.empty()) return false;
  std::sort(scratch_.begin(), scratch_.end());
  const std::size_t t = scratch_[random_.below(scratch_.size())];

  remove(t);
  if (!can_place(t, under)) {
    place(t, over);
    return false;
  }
  place(t, under);
  undo = Undo::one(t, over);
  return true;
}

void Search::revert(const Undo& undo) {
  remove(undo.slot_a);
  if (undo.two) remove(undo.slot_b);
  if (undo.holder_a) place(undo.slot_a, *undo.holder_a);
  if (undo.two && undo.holder_b) place(undo.slot_b, *undo.holder_b);
}

void Search::refresh(ScoreBook& book, const Undo& undo) const {
  // The holders before the move and after it; a staff member named twice is refreshed once.
  std::array<std::optional<std::size_t>, 4> touched = {undo.holder_a, work_.slot_staff[undo.slot_a]};
  if (undo.two) {
    touched[2] = undo.holder_b;
    touched[3] = work_.slot_staff[undo.slot_b];
  }
  for (std::size_t k = 0; k < touched.size(); ++k) {
    if (!touched[k] || std::find(touched.begin(), touched.begin() + static_cast<std::ptrdiff_t>(k), touched[k]) !=
                           touched.begin() + static_cast<std::ptrdiff_t>(k)) {
      continue;
    }
    book.refresh(work_, *touched[k]);
  }
}

std::uint64_t Search::improve(std::chrono::steady_clock::time_point start, std::uint64_t budget_ms,
                              std::uint64_t stall_limit) {
  if (work_.slots.empty()) return 0;
  std::optional<ScoreBook> book;
  if (scoring_ == Scoring::by_parts && ScoreBook::fits(plan_)) book.emplace(plan_, work_);
  std::int64_t current = book ? book->total() : score(plan_, work_);
  std::uint64_t steps = 0;
  std::uint64_t stalled = 0;
  for (;;) {
    if (stalled >= stall_limit) break;
    if (steps % kClockEvery == 0 && elapsed_ms(start) >= budget_ms) break;
    ++steps;
    ++stalled;

    // The move comes from the state's own low bits, not from an output: that is what makes
    // the sequence of moves what it is.
    random_.next();
    Undo undo;
    bool changed = false;
    switch (random_.state() & 3U) {
      case 0:
        changed = fill(undo);
        break;
      case 1:
        changed = reassign(undo);
        break;
      case 2:
        changed = swap(undo);
        break;
      default:
        changed = rebalance(undo);
        break;
    }
    if (!changed) continue;

    if (book) refresh(*book, undo);
    const std::int64_t next = book ? book->total() : score(plan_, work_);
    if (next > current) {
      revert(undo);
      if (book) book->undo();
    } else {
      if (book) book->keep();
      // Equal scores are accepted so that the search can walk across plateaus; only a
      // strict improvement counts as progress.
      if (next < current) stalled = 0;
      current = next;
    }
  }
  return steps;
}

std::vector<Placement> Search::placements() const {
  std::vector<Placement> out;
  for (std::size_t t = 0; t < work_.slots.size(); ++t) {
    if (const auto holder = work_.slot_staff[t]) {
      const Slot& slot = work_.slots[t];
      out.push_back(Placement{.staff_id = plan_.staff[*holder].staff.id,
                              .day = slot.day,
                              .pattern_id = slot.pattern_id,
                              .role_id = slot.role_id});
    }
  }
  return out;
}

}  // namespace

Work prepare(const db::constraints::Constraints& rules, std::span<const Placement> kept) {
  const PlanInput& plan = rules.plan();
  const std::size_t days = plan.days.size();
  const std::size_t staff = plan.staff.size();
  Work work;

  // Slots of one need share day, role and pattern, so their candidates are worked out once.
  std::map<std::tuple<std::uint32_t, std::int64_t, std::int64_t>, std::vector<std::size_t>> by_duty;
  for (const db::plan::PlanNeed& need : plan.needs) {
    const auto key = std::tuple{need.day, need.role_id, need.pattern_id};
    auto found = by_duty.find(key);
    if (found == by_duty.end()) {
      std::vector<std::size_t> candidates;
      if (plan.find_pattern(need.pattern_id) != nullptr) {
        for (std::size_t s = 0; s < staff; ++s) {
          const db::plan::PlanStaff& member = plan.staff[s];
          if (!db::plan::on_day(member.available_days, need.day) || !member.staff.has_role(need.role_id)) continue;
          // Availability, the time of day, the time wish and the neighbouring months are all
          // asked by the rules when no other placement exists yet.
          const Placement alone{
              .staff_id = member.staff.id, .day = need.day, .pattern_id = need.pattern_id, .role_id = need.role_id};
          if (rules.can_place(alone, {})) candidates.push_back(s);
        }
      }
      found = by_duty.emplace(key, std::move(candidates)).first;
    }
    for (std::int64_t n = 0; n < need.count; ++n) {
      work.slots.push_back(Slot{.day = need.day, .role_id = need.role_id, .pattern_id = need.pattern_id});
      work.candidates.push_back(found->second);
    }
  }

  for (const auto& pattern : plan.patterns) {
    work.pattern_hours.push_back(static_cast<double>(pattern.work_minutes()) / 60.0);
  }
  work.slot_staff.assign(work.slots.size(), std::nullopt);
  work.staff_days.assign(staff, std::vector<std::optional<std::size_t>>(days));

  // The wish to keep a duty stands even when no slot can take it: the score still prefers
  // rosters that give him that duty.
  work.kept.assign(staff, std::vector<std::optional<std::int64_t>>(days));
  for (const Placement& duty : kept) {
    const auto s = staff_index(plan, duty.staff_id);
    if (s && duty.day < days) work.kept[*s][duty.day] = duty.pattern_id;
  }

  for (const auto& member : plan.staff) work.boundary.push_back(plan.boundary_runs(member.staff.id));

  const auto slots = static_cast<std::int64_t>(work.slots.size());
  const auto people = static_cast<std::int64_t>(staff);
  work.default_target = people == 0 ? 1 : std::max<std::int64_t>((slots + people - 1) / people, 1);
  return work;
}

void occupy(const db::constraints::Constraints& rules, Work& work, std::span<const Placement> placements) {
  const PlanInput& plan = rules.plan();
  for (const Placement& p : placements) {
    const auto s = staff_index(plan, p.staff_id);
    if (!s || p.day >= plan.days.size() || work.staff_days[*s][p.day]) continue;
    for (std::size_t t = 0; t < work.slots.size(); ++t) {
      const Slot& slot = work.slots[t];
      if (work.slot_staff[t] || slot.day != p.day || slot.role_id != p.role_id || slot.pattern_id != p.pattern_id ||
          !contains(work.candidates[t], *s)) {
        continue;
      }
      work.place(t, *s);
      break;
    }
  }
}

Solution Heuristic::solve_keeping(const PlanInput& plan, std::span<const Placement> kept, std::uint64_t budget_ms,
                                  std::uint64_t stall_limit, std::uint64_t seed) const {
  return solve_scoring(plan, kept, budget_ms, stall_limit, seed, Scoring::by_parts);
}

Solution solve_scoring(const PlanInput& plan, std::span<const Placement> kept, std::uint64_t budget_ms,
                       std::uint64_t stall_limit, std::uint64_t seed, Scoring scoring) {
  for (std::size_t day = 0; day < plan.days.size(); ++day) {
    if (plan.has_time_needs(day)) return timeline::solve(plan, kept, budget_ms, stall_limit, seed);
  }

  const auto start = std::chrono::steady_clock::now();
  Search search(plan, kept, seed, scoring);
  search.keep(kept);
  search.place_fixed_days();
  search.fill_greedily();
  const std::uint64_t steps = search.improve(start, budget_ms, stall_limit);
  return Solution{.placements = search.placements(), .elapsed_ms = elapsed_ms(start), .iterations = steps};
}

}  // namespace engine::heuristic
