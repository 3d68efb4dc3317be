#pragma once

// The slot search's partial roster and the number that judges a whole month. The score holds
// only soft wishes (unfilled need, desired days and hours, long runs, rest wishes, fixed days,
// days off, kept duties, coverage, fairness): the hard rules never enter it, because the
// search never makes a placement that `db::constraints::can_place` refuses.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "db/constraints.hpp"
#include "db/plan.hpp"

namespace engine::heuristic {

// One person's worth of one need: the search fills slots, not head counts.
struct Slot {
  std::uint32_t day = 0;  // index into the input's `days`
  std::int64_t role_id = 0;
  std::int64_t pattern_id = 0;

  friend bool operator==(const Slot&, const Slot&) = default;
};

// The search's state, built once per search for one input and owned by it. Staff are their
// index in the input's `staff`, days their index in `days`, slots their index in `slots`.
//
// Invariant: `slot_staff[t] == s` exactly when `staff_days[s][slots[t].day] == t`; so nobody
// holds two slots on one day and no slot has two holders. `place` and `remove` keep it.
struct Work {
  std::vector<Slot> slots;
  // Per slot, the staff who may ever take it, in staff order.
  std::vector<std::vector<std::size_t>> candidates;
  // Per pattern of the input's `patterns`, in that order: its working hours (length minus
  // break, never below 0).
  std::vector<double> pattern_hours;
  // Per slot, its holder.
  std::vector<std::optional<std::size_t>> slot_staff;
  // Per staff member, per day: the slot he holds that day.
  std::vector<std::vector<std::optional<std::size_t>>> staff_days;
  // Per staff member, per day: the pattern of a duty to keep that day.
  std::vector<std::vector<std::optional<std::int64_t>>> kept;
  // Per staff member: working days in a row up to the month's start and from its end.
  std::vector<std::pair<std::int64_t, std::int64_t>> boundary;
  // The working days aimed at for anybody without desired days.
  std::int64_t default_target = 1;

  // Gives slot `slot` to staff member `staff`. The slot must be empty and he must hold no
  // slot on its day; otherwise the invariant breaks.
  void place(std::size_t slot, std::size_t staff);

  // Empties the slot; an empty slot stays empty.
  void remove(std::size_t slot);

  // Whether `staff` may take `slot` beside every filled slot: the hard rules of
  // `db::constraints::can_place` for his id, the slot's day, pattern and role. Both indices
  // must be valid. The first form asks the prebuilt rules of the same input and is the one a
  // search should use; the second builds them for this one question.
  [[nodiscard]] bool can_place(const db::constraints::Constraints& rules, std::size_t slot, std::size_t staff) const;
  [[nodiscard]] bool can_place(const db::plan::PlanInput& plan, std::size_t slot, std::size_t staff) const;

  friend bool operator==(const Work&, const Work&) = default;

 private:
  // The placement the question is about and the filled slots it could meet (those within two
  // days: the hard rules look no further), in slot order.
  [[nodiscard]] std::pair<db::Placement, std::vector<db::Placement>> question(const db::plan::PlanInput& plan,
                                                                              std::size_t slot,
                                                                              std::size_t staff) const;
};

// The month's score for `work` built from `plan`: lower is better; a pure function. Every
// sum and product saturates at the int64 range and every conversion from double is clamped,
// so desired days, hours or targets of any size give a large score rather than undefined
// behaviour; within range the numbers are exact. It walks the whole month: the reference that
// `ScoreBook` must equal.
[[nodiscard]] std::int64_t score(const db::plan::PlanInput& plan, const Work& work);

// The same score kept by its parts, so that a move pays only for the parts it touches: per
// staff member the days he works and his own terms (desired days and hours, runs, rest wishes,
// fixed days, two days off, kept duties), per coverage group and day the people it counts, and
// the sums of those. Only the two fairness terms, which hang on everybody through their mean,
// are worked out anew for each total, from the kept day counts.
//
// Every term of the score is at least 0, so its saturating sum, in whatever order, is the exact
// sum of the terms clamped to the int64 range; the book sums the same terms exactly and clamps
// once, so `total` is bit for bit what `score` gives for the same work. The fairness terms are
// sums over people of a truncated term of each one's value alone (and the mean): people of one
// value give one term, so the book keeps how many hold each value and pays per distinct value.
//
// A book serves months of up to 64 days (`fits`), a staff member's days being one bit mask. It
// reads the work it was made from only when told, and copies what it needs of the plan; the
// work's slots, candidates, pattern hours, kept duties, boundary runs and default target must
// stay as they were, and every slot must lie on a day of the plan (as `prepare` makes them).
class ScoreBook {
 public:
  [[nodiscard]] static bool fits(const db::plan::PlanInput& plan);

  // Every part from scratch. `plan` must fit.
  ScoreBook(const db::plan::PlanInput& plan, const Work& work);

  // Takes in the days `staff` holds in `work` now, after `Work::place` or `Work::remove`
  // changed them; a staff member whose slots did not change may be refreshed too, at a cost.
  // Until `keep` or `undo`, the book remembers the parts it replaced.
  void refresh(const Work& work, std::size_t staff);

  // The score of the work, once every staff member whose slots changed has been refreshed.
  [[nodiscard]] std::int64_t total() const;

  // The refreshes since the last `keep` or `undo` stand.
  void keep();
  // Puts back the parts from before the refreshes since the last `keep` or `undo`; the caller
  // puts the work back as it was then.
  void undo();

 private:
  // What the score knows of a staff member that no move changes.
  struct Person {
    std::uint64_t rest = 0;   // days he would rather rest
    std::uint64_t fixed = 0;  // his fixed days
    std::int64_t target = 1;
    std::optional<std::int64_t> desired_days;
    std::optional<std::int64_t> desired_hours;
    std::int64_t limit = 0;  // the longest run that costs nothing
    std::pair<std::int64_t, std::int64_t> boundary;
    bool weekend_available = false;
    std::vector<std::pair<std::size_t, std::int64_t>> kept;  // (day, pattern), by day
    std::vector<std::size_t> groups;                         // the coverage groups that count him
  };
  // What the score knows of a staff member that moves change.
  struct Row {
    std::uint64_t days = 0;  // the days he works
    std::int64_t worked = 0;
    std::int64_t weekend = 0;  // weekend days worked
    std::int64_t own = 0;      // the sum of his own terms
  };
  // A sum of terms of at least 0 that can take a term back out exactly: the sum modulo 2^64
  // and how often it wrapped.
  struct Sum {
    std::uint64_t low = 0;
    std::uint64_t wraps = 0;
    void add(std::int64_t term);
    void take(std::int64_t term);
    [[nodiscard]] std::int64_t clamped() const;
  };

  // The values one fairness term spreads, counted by value. Values as far from 0 as 2^40 are
  // only counted as wild: while one is in, `spread` gives none and the total walks the staff
  // again, whose saturating sum of the values may then differ from the exact one.
  class Values {
   public:
    void add(std::int64_t value);
    void take(std::int64_t value);
    // The fairness term of the values, exactly as the walk over the staff gives it.
    [[nodiscard]] std::optional<std::int64_t> spread() const;

   private:
    std::vector<std::pair<std::int64_t, std::int64_t>> counts_;  // (value, how many), no count 0
    std::int64_t sum_ = 0;
    std::int64_t n_ = 0;
    std::int64_t wild_ = 0;
  };

  [[nodiscard]] Row row_of(const Work& work, std::size_t staff) const;
  [[nodiscard]] std::int64_t coverage_term(std::size_t cell) const;
  void count(std::size_t staff, std::uint64_t days, int by);
  // Puts the row's fairness values in (by 1) or takes them out (by −1).
  void tally(std::size_t staff, const Row& row, int by);

  std::size_t days_ = 0;
  std::uint64_t month_ = 0;     // a bit for every day of the month
  std::uint64_t weekends_ = 0;  // Saturdays and Sundays
  std::vector<Person> people_;
  std::vector<Row> rows_;
  // Per slot: its pattern, and the hours `score` adds for it (none for a pattern it cannot find).
  std::vector<std::int64_t> slot_patterns_;
  std::vector<std::optional<double>> slot_hours_;
  // Per coverage group and day (group × days + day): the head count that costs when missed (0
  // on closed days and where none is asked), and the staff of the group working.
  std::vector<std::int64_t> needs_;
  std::vector<std::int64_t> counts_;
  std::int64_t slots_ = 0;
  std::int64_t filled_ = 0;  // slots with a holder: as many as days worked, by the invariant
  Sum own_;
  Sum coverage_;
  Values weekend_values_;  // weekend days of those who work and could work a weekend
  Values diff_values_;     // days worked less the target, of those who work

  // What `undo` puts back.
  std::vector<std::pair<std::size_t, Row>> old_rows_;
  std::vector<std::pair<std::size_t, std::int64_t>> old_counts_;
  std::int64_t old_filled_ = 0;
  Sum old_own_;
  Sum old_coverage_;
};

}  // namespace engine::heuristic
