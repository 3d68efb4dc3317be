/*
 * Loads, checks and stores the rules document kept as JSON in one table row, and guards pattern
 * edits and deletions against it. A save goes from the document's outer shape to a snapshot of
 * roles, staff and patterns, then to the size limits and the checks of each list, and ends in a
 * single upsert. Refusals carry a fixed sentence for the user, while database errors are passed on
 * unchanged. The two pattern guards only read the stored rules, so they have to run before the
 * pattern itself is changed.
 */
#include "db/scheduling.hpp"

#include <algorithm>
#include <set>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "db/staff.hpp"
#include "util/numeric.hpp"
#include "util/text.hpp"

namespace db::scheduling {

namespace {

using util::json::Json;

constexpr std::string_view kWeekdayNeedsNotSeven = "人数の設定を7曜日分そろえてください";
constexpr std::string_view kTotalRange = "必要人数は0〜300人で入力してください";
constexpr std::string_view kRoleChoice = "役割の選択を確認してください";
constexpr std::string_view kRoleCountRange = "役割の人数は0〜300人で入力してください";
constexpr std::string_view kRolesOverTotal = "合計の必要人数は、役割ごとの人数の合計以上にしてください";
constexpr std::string_view kTooManyEntries = "登録できる条件の数を超えています";
constexpr std::string_view kProfileNameOrId = "人数パターンの名前・番号を確認してください";
constexpr std::string_view kDateEntry = "日付の設定を確認してください";
constexpr std::string_view kPairChoice = "同時勤務を避ける組み合わせが重複しているか、スタッフの選択が違っています";
constexpr std::string_view kPatternChoice = "勤務パターンを選び直してください";
constexpr std::string_view kRestChoice = "勤務後の休みの選択を確認してください";
constexpr std::string_view kBreakOutside = "休憩が勤務時間の中に収まるようにしてください";
constexpr std::string_view kEditBreakOutside =
    "指定済みの休憩が新しい勤務時間に収まりません。"
    "「休憩・勤務後の休み」で休憩開始を変更するか、自動設定へ戻してから保存してください";
constexpr std::string_view kPatternHasRule =
    "この勤務には休憩・勤務後の休みの追加設定があります。"
    "その設定を解除して保存してから削除してください";

// Applies to a band's total and to each role count separately; 0 and 300 are both accepted.
constexpr std::int64_t kMaxHeads = 300;
constexpr std::size_t kMaxProfiles = 100;
constexpr std::size_t kMaxDateNeeds = 10'000;
constexpr std::size_t kMaxPairs = 500;
// Measured in bytes, unlike the name limit below, which counts code points: a name of 60 kana fits
// although it takes 180 bytes in UTF-8.
constexpr std::size_t kMaxProfileIdBytes = 80;
constexpr std::size_t kMaxProfileNameChars = 60;
// In minutes: a break start of 735 lies on the step, 740 does not.
constexpr std::int64_t kBreakStep = 15;

Result<void> refuse(std::string_view message) { return util::fail(std::string(message)); }

// ---- reading ------------------------------------------------------------------------------

// A stored body that does not read is a fault of the stored value, reported like any other
// column that cannot be converted.
std::string conversion_error(std::string_view reader_message) {
  return "Conversion error from type Text at index: 0, " + std::string(reader_message);
}

// ---- checking -----------------------------------------------------------------------------

// Break starts come straight from a document and may be absurd; a sum that wrapped round
// would let such a break through.
bool break_within(std::int64_t break_start, std::int64_t start_min, std::int64_t break_min, std::int64_t end_min) {
  // Both ends are inclusive. For a shift from 540 to 1020 with a 45-minute break, starts from 540
  // to 975 fit and 976 does not.
  return break_start >= start_min && util::sum_at_most(break_start, break_min, end_min);
}

bool contains(std::span<const std::int64_t> ids, std::int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool is_role(const std::vector<Role>& roles, std::int64_t id) {
  return std::any_of(roles.begin(), roles.end(), [&](const Role& role) { return role.id == id; });
}

// What the document may refer to, read once before the references are checked. The roles
// keep inactive ones and the staff retired ones: a band or pair that names them is still valid.
struct StoreRefs {
  std::vector<Role> roles;
  std::vector<std::int64_t> staff_ids;  // sorted
  std::vector<conditions::Pattern> patterns;
};

// Stops at the first listing that fails, so the checks never run against a partly filled set.
Result<StoreRefs> read_refs(Connection& conn) {
  StoreRefs refs;
  auto roles = staff::list_roles(conn);
  if (!roles) return util::fail(std::move(roles.error()));
  refs.roles = std::move(*roles);
  // The `true` asks for retired staff as well; without them, a pair naming someone who has since
  // retired would block the save.
  auto members = staff::list_staff(conn, true);
  if (!members) return util::fail(std::move(members.error()));
  refs.staff_ids.reserve(members->size());
  for (const Staff& member : *members) refs.staff_ids.push_back(member.id);
  // `check_pairs` looks ids up by binary search, so they are sorted here whatever order the
  // listing has.
  std::sort(refs.staff_ids.begin(), refs.staff_ids.end());
  auto patterns = conditions::list_patterns(conn);
  if (!patterns) return util::fail(std::move(patterns.error()));
  refs.patterns = std::move(*patterns);
  return refs;
}

bool heads_in_range(std::int64_t n) { return n >= 0 && n <= kMaxHeads; }

Result<void> check_profiles(const std::vector<NeedProfile>& profiles, const std::vector<Role>& roles) {
  std::set<std::string> seen_ids;
  for (const NeedProfile& profile : profiles) {
    // The insert stands last in the chain, so an id is recorded only once it has passed the other
    // tests; `second` is false when an earlier profile already has it. Ids are compared exactly,
    // so "a" and "A" are two different profiles.
    const bool id_ok = !profile.id.empty() && profile.id.size() <= kMaxProfileIdBytes && !util::holds_control(profile.id) &&
                       seen_ids.insert(profile.id).second;
    // The untrimmed name is what gets stored, so its length is what counts.
    const bool name_ok = util::usable_name(profile.name) && util::code_points(profile.name) <= kMaxProfileNameChars;
    if (!id_ok || !name_ok) return refuse(kProfileNameOrId);
    if (auto r = validate_needs(profile.needs, roles); !r) return r;
  }
  return {};
}

Result<void> check_date_needs(const std::vector<DateNeeds>& entries, const std::vector<Role>& roles) {
  std::unordered_set<std::string> seen_dates;
  for (const DateNeeds& entry : entries) {
    // The profile fields are a copy of a profile's id and name, held to the same rule.
    const bool copied_ok = !(entry.profile_id && util::holds_control(*entry.profile_id)) &&
                           !(entry.profile_name && util::holds_control(*entry.profile_name));
    // A date may appear only once, as two entries would both claim to replace the same weekday
    // needs. The date is recorded only after the other tests have passed.
    if (!valid_date(entry.date) || !copied_ok || !seen_dates.insert(entry.date).second) return refuse(kDateEntry);
    if (auto r = validate_needs(entry.needs, roles); !r) return r;
  }
  return {};
}

Result<void> check_pairs(const std::vector<StaffPair>& pairs, const std::vector<std::int64_t>& staff_ids) {
  std::set<std::pair<std::int64_t, std::int64_t>> seen;
  auto known = [&](std::int64_t id) { return std::binary_search(staff_ids.begin(), staff_ids.end(), id); };
  for (const StaffPair& pair : pairs) {
    // Puts the smaller id first, so (7, 3) and (3, 7) both become (3, 7) and the second is refused
    // as a duplicate, even when its `same_day` differs. The key refers to the fields of `pair`;
    // the set keeps its own copy.
    const auto key = std::minmax(pair.staff_a, pair.staff_b);
    if (pair.staff_a == pair.staff_b || !known(pair.staff_a) || !known(pair.staff_b) || !seen.insert(key).second) {
      return refuse(kPairChoice);
    }
  }
  return {};
}

Result<void> check_pattern_rules(const std::vector<PatternRule>& rules,
                                 const std::vector<conditions::Pattern>& patterns) {
  std::set<std::int64_t> seen;
  for (const PatternRule& rule : rules) {
    const auto pattern = std::find_if(patterns.begin(), patterns.end(),
                                      [&](const conditions::Pattern& p) { return p.id == rule.pattern_id; });
    // Must come before the break check, which reads the hours through this iterator.
    if (pattern == patterns.end()) return refuse(kPatternChoice);
    const bool rest_ok = rule.rest_after == "none" || rule.rest_after == "next_day" || rule.rest_after == "after_end";
    // Leaves at most one rule per pattern, which `check_pattern_edit` relies on when it takes the
    // first match.
    if (!seen.insert(rule.pattern_id).second || !rest_ok) return refuse(kRestChoice);
    if (rule.break_start_min) {
      const std::int64_t b = *rule.break_start_min;
      // For a pattern from 840 to 1320 with a 45-minute break, the latest start is 1275, which is
      // also on the step. The remainder test alone would let -15 pass; the lower bound stops it
      // for a pattern starting at 0 or later.
      if (b % kBreakStep != 0 || !break_within(b, pattern->start_min, pattern->break_min, pattern->end_min)) {
        return refuse(kBreakOutside);
      }
    }
  }
  return {};
}

}  // namespace

Result<SchedulingRules> load(Connection& conn) {
  auto body = conn.maybe_one<std::string>("SELECT body FROM scheduling_rules WHERE id=1");
  if (!body) return util::fail(std::move(body.error()));
  // `body` is a result around an optional: the query's failure was handled above, and this tests
  // whether the row exists. A row holding empty text is not this case and goes on to the parser.
  if (!*body) return SchedulingRules{};
  auto parsed = util::json::parse(**body);
  if (!parsed) return util::fail(conversion_error(parsed.error()));
  // Only the form is checked here, none of the rules of `save`, so callers may receive references
  // to staff or patterns that are gone.
  auto rules = util::json::read<SchedulingRules>(*parsed);
  if (!rules) return util::fail(conversion_error(rules.error()));
  return rules;
}

Result<void> validate_needs(const std::vector<TimeNeed>& needs, const std::vector<Role>& roles) {
  std::vector<TimeRange> bands;
  bands.reserve(needs.size());
  // Only the times are copied out, in the same order; a refusal of the ranges is returned before
  // any headcount is looked at.
  for (const TimeNeed& need : needs) bands.push_back({need.start_min, need.end_min});
  if (auto r = validate_ranges(bands); !r) return r;

  std::vector<std::int64_t> seen;
  for (const TimeNeed& need : needs) {
    if (!heads_in_range(need.total)) return refuse(kTotalRange);
    // Starts afresh for each band, since a role may not repeat within one band but may return in
    // the next.
    seen.clear();
    std::int64_t role_sum = 0;
    for (const RoleNeed& role : need.roles) {
      // Only known, distinct roles get this far, so `seen` stays as short as the role table.
      if (contains(seen, role.role_id) || !is_role(roles, role.role_id)) return refuse(kRoleChoice);
      seen.push_back(role.role_id);
      if (!heads_in_range(role.count)) return refuse(kRoleCountRange);
      role_sum = util::sat_add(role_sum, role.count);
    }
    // With a total of 5, role counts of 2 and 2 pass and leave one person of no particular role; 2
    // and 4 make 6 and are refused.
    if (role_sum > need.total) return refuse(kRolesOverTotal);
  }
  return {};
}

Result<void> save(Connection& conn, const SchedulingRules& rules) {
  // The document's own shape first, so an incomplete week is reported before anything is read.
  if (auto r = validate_week(rules.opening_hours); !r) return r;
  // The position in the list is the weekday, so a partial list could not be matched to days. An
  // empty list means that no weekday is set.
  if (!rules.weekday_needs.empty() && rules.weekday_needs.size() != 7) return refuse(kWeekdayNeedsNotSeven);

  // Read before the size limits are tested, so a failed listing is reported ahead of too many
  // entries.
  auto refs = read_refs(conn);
  if (!refs) return util::fail(std::move(refs.error()));

  // Bounds the work of the loops below; exactly 100 profiles still pass. The pattern rules need no
  // limit of their own, because each must name a different existing pattern.
  if (rules.profiles.size() > kMaxProfiles || rules.date_needs.size() > kMaxDateNeeds ||
      rules.pairs.size() > kMaxPairs) {
    return refuse(kTooManyEntries);
  }
  for (const auto& day : rules.weekday_needs) {
    // Null means no setting, whereas an empty list is a setting and is validated like any other.
    if (!day) continue;
    if (auto r = validate_needs(*day, refs->roles); !r) return r;
  }
  if (auto r = check_profiles(rules.profiles, refs->roles); !r) return r;
  if (auto r = check_date_needs(rules.date_needs, refs->roles); !r) return r;
  if (auto r = check_pairs(rules.pairs, refs->staff_ids); !r) return r;
  if (auto r = check_pattern_rules(rules.pattern_rules, refs->patterns); !r) return r;

  // One statement, so the stored body is either the old one or the new one.
  return conn.run("INSERT INTO scheduling_rules(id,body) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET body=excluded.body",
                  util::json::write_text(rules));
}

Result<void> check_pattern_edit(Connection& conn, const conditions::PatternInput& pattern) {
  if (!pattern.id) return {};
  auto rules = load(conn);
  if (!rules) return util::fail(std::move(rules.error()));
  const auto rule = std::find_if(rules->pattern_rules.begin(), rules->pattern_rules.end(),
                                 [&](const PatternRule& r) { return r.pattern_id == *pattern.id; });
  // A rule that sets only the rest puts no condition on the hours.
  if (rule == rules->pattern_rules.end() || !rule->break_start_min) return {};
  // The quarter-hour step was checked when the rule was saved and does not depend on the hours.
  if (!break_within(*rule->break_start_min, pattern.start_min, pattern.break_min, pattern.end_min)) {
    // A break fixed at 960 and lasting 45 minutes ends at 1005, so moving the pattern's end from
    // 1020 to 1000 is refused.
    return refuse(kEditBreakOutside);
  }
  return {};
}

Result<void> check_pattern_delete(Connection& conn, std::int64_t pattern_id) {
  auto rules = load(conn);
  if (!rules) return util::fail(std::move(rules.error()));
  // Even a rule with rest "none" and no break start counts. If it stayed behind,
  // `check_pattern_rules` would refuse every later save of a document that still contains it.
  const bool has_rule = std::any_of(rules->pattern_rules.begin(), rules->pattern_rules.end(),
                                    [&](const PatternRule& r) { return r.pattern_id == pattern_id; });
  if (has_rule) return refuse(kPatternHasRule);
  return {};
}

}  // namespace db::scheduling
