#include "db/schema.hpp"

#include <algorithm>
#include <array>

namespace db {

namespace {

// Once released, a batch never changes: files out there were built by it. A change to the
// schema is a new step at the end.
constexpr std::array<std::string_view, current_version> batches = {
    // 1: the store row, roles, staff.
    R"sql(
CREATE TABLE store (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  open_weekdays INTEGER NOT NULL DEFAULT 127,
  open_from INTEGER,
  open_to INTEGER
);
INSERT INTO store (id, name) VALUES (1, '');
CREATE TABLE role (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  store_id INTEGER NOT NULL DEFAULT 1 REFERENCES store(id),
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0
);
INSERT INTO role (name, sort_order) VALUES ('店長', 1), ('責任者', 2), ('ホール', 3), ('キッチン', 4);
CREATE TABLE staff (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  store_id INTEGER NOT NULL DEFAULT 1 REFERENCES store(id),
  name TEXT NOT NULL,
  employment TEXT NOT NULL DEFAULT 'part_time',
  status TEXT NOT NULL DEFAULT 'active',
  started_on TEXT,
  birthday TEXT,
  available_weekdays INTEGER NOT NULL DEFAULT 127,
  available_from INTEGER,
  available_to INTEGER,
  fixed_weekdays INTEGER NOT NULL DEFAULT 0,
  desired_days INTEGER,
  desired_hours INTEGER,
  max_consecutive INTEGER,
  hourly_wage INTEGER,
  monthly_wage INTEGER,
  sort_order INTEGER NOT NULL DEFAULT 0,
  is_sample INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE staff_role (
  staff_id INTEGER NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  role_id INTEGER NOT NULL REFERENCES role(id),
  PRIMARY KEY (staff_id, role_id)
);
CREATE INDEX idx_staff_status ON staff(status, sort_order);
)sql",

    // 2: opening hours, patterns, needs, calendar, wishes. A version-1 store may have deleted
    // a seed role by now; its need rows are skipped rather than failing the step for good.
    R"sql(
UPDATE store SET open_from = 660, open_to = 1380 WHERE open_from IS NULL;
CREATE TABLE shift_pattern (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  store_id INTEGER NOT NULL DEFAULT 1 REFERENCES store(id),
  name TEXT NOT NULL,
  start_min INTEGER NOT NULL,
  end_min INTEGER NOT NULL,
  break_min INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0
);
INSERT INTO shift_pattern (name, start_min, end_min, break_min, sort_order) VALUES
  ('早番', 540, 1020, 45, 1),
  ('遅番', 840, 1320, 45, 2),
  ('通し', 540, 1080, 60, 3);
CREATE TABLE need_default (
  store_id INTEGER NOT NULL DEFAULT 1 REFERENCES store(id),
  day_kind TEXT NOT NULL,
  role_id INTEGER NOT NULL REFERENCES role(id),
  pattern_id INTEGER NOT NULL REFERENCES shift_pattern(id) ON DELETE CASCADE,
  count INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (store_id, day_kind, role_id, pattern_id)
);
CREATE TABLE need_override (
  date TEXT NOT NULL,
  role_id INTEGER NOT NULL REFERENCES role(id),
  pattern_id INTEGER NOT NULL REFERENCES shift_pattern(id) ON DELETE CASCADE,
  count INTEGER NOT NULL,
  PRIMARY KEY (date, role_id, pattern_id)
);
CREATE TABLE calendar_day (
  date TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT ''
);
CREATE TABLE day_wish (
  staff_id INTEGER NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  date TEXT NOT NULL,
  kind TEXT NOT NULL,
  from_min INTEGER,
  to_min INTEGER,
  PRIMARY KEY (staff_id, date)
);
CREATE INDEX idx_day_wish_date ON day_wish(date);
WITH seed(day_kind, role_id, pattern_id, count) AS (VALUES
  ('normal', 3, 1, 1), ('normal', 3, 2, 1), ('normal', 4, 1, 1), ('normal', 4, 2, 1),
  ('busy', 3, 1, 2), ('busy', 3, 2, 2), ('busy', 3, 3, 1), ('busy', 4, 1, 1), ('busy', 4, 2, 1),
  ('quiet', 3, 1, 1), ('quiet', 3, 2, 1), ('quiet', 4, 2, 1))
INSERT INTO need_default (day_kind, role_id, pattern_id, count)
  SELECT day_kind, role_id, pattern_id, count FROM seed WHERE role_id IN (SELECT id FROM role);
)sql",

    // 3: the roster and its month backups.
    R"sql(
CREATE TABLE shift_assignment (
  staff_id INTEGER NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  date TEXT NOT NULL,
  kind TEXT NOT NULL,
  pattern_id INTEGER REFERENCES shift_pattern(id) ON DELETE SET NULL,
  from_min INTEGER,
  to_min INTEGER,
  PRIMARY KEY (staff_id, date)
);
CREATE INDEX idx_shift_assignment_date ON shift_assignment(date);
CREATE TABLE shift_backup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  year INTEGER NOT NULL,
  month INTEGER NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  note TEXT NOT NULL DEFAULT ''
);
CREATE TABLE shift_backup_row (
  backup_id INTEGER NOT NULL REFERENCES shift_backup(id) ON DELETE CASCADE,
  staff_id INTEGER NOT NULL,
  date TEXT NOT NULL,
  kind TEXT NOT NULL,
  pattern_id INTEGER,
  from_min INTEGER,
  to_min INTEGER,
  PRIMARY KEY (backup_id, staff_id, date)
);
)sql",

    // 4: coverage groups, seeded with the managers' group (its roles only where they still exist).
    R"sql(
CREATE TABLE coverage_group (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  store_id INTEGER NOT NULL DEFAULT 1 REFERENCES store(id),
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE coverage_group_role (
  group_id INTEGER NOT NULL REFERENCES coverage_group(id) ON DELETE CASCADE,
  role_id INTEGER NOT NULL REFERENCES role(id) ON DELETE CASCADE,
  PRIMARY KEY (group_id, role_id)
);
CREATE TABLE coverage_need (
  group_id INTEGER NOT NULL REFERENCES coverage_group(id) ON DELETE CASCADE,
  day_kind TEXT NOT NULL,
  count INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (group_id, day_kind)
);
INSERT INTO coverage_group (id, name, sort_order) VALUES (1, '店長・責任者', 1);
INSERT INTO coverage_group_role (group_id, role_id) SELECT 1, id FROM role WHERE id IN (1, 2) ORDER BY id;
INSERT INTO coverage_need (group_id, day_kind, count) VALUES (1, 'normal', 0), (1, 'busy', 0), (1, 'quiet', 0);
)sql",

    // 5: actual work, costs and the cost lock. The night band and `wage_rate` live only until
    // step 6 moves the band into the labour-law settings.
    R"sql(
CREATE TABLE actual_work (
  staff_id INTEGER NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
  date TEXT NOT NULL,
  worked INTEGER NOT NULL DEFAULT 1,
  start_min INTEGER,
  end_min INTEGER,
  break_min INTEGER,
  note TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (staff_id, date)
);
CREATE INDEX idx_actual_work_date ON actual_work(date);
ALTER TABLE staff ADD COLUMN commute_fee INTEGER;
ALTER TABLE staff ADD COLUMN allowance INTEGER;
ALTER TABLE store ADD COLUMN night_from_min INTEGER NOT NULL DEFAULT 1320;
ALTER TABLE store ADD COLUMN night_to_min INTEGER NOT NULL DEFAULT 1740;
ALTER TABLE store ADD COLUMN cost_locked INTEGER NOT NULL DEFAULT 0;
ALTER TABLE store ADD COLUMN pin_salt TEXT;
ALTER TABLE store ADD COLUMN pin_hash TEXT;
CREATE TABLE wage_rate (
  kind TEXT PRIMARY KEY,
  rate REAL
);
INSERT INTO wage_rate (kind, rate) VALUES ('night', NULL), ('overtime', NULL), ('holiday', NULL);
ALTER TABLE shift_assignment ADD COLUMN over_must_rest INTEGER NOT NULL DEFAULT 0;
)sql",

    // 6: the labour-law settings. Each night-band copy must touch its own key only; without the
    // WHERE it would overwrite all 29 settings with the store's night hours.
    R"sql(
CREATE TABLE legal_setting (
  key TEXT PRIMARY KEY,
  value TEXT,
  note TEXT NOT NULL DEFAULT ''
);
INSERT INTO legal_setting (key, value, note) VALUES
  ('daily_limit_min', '480', '1日の基準（分）。特例事業場でも1日は8時間のまま'),
  ('weekly_limit_min', '2400', '1週間の基準（分）。40時間=2400 / 44時間=2640'),
  ('special_workplace', '0', '特例措置対象事業場かどうか（1週44時間）'),
  ('week_start', '0', '週の起算日 0=日 .. 6=土'),
  ('break_th1_min', '360', 'この時間を超えたら休憩が要る（分）'),
  ('break_need1_min', '45', 'そのとき必要な休憩（分）'),
  ('break_th2_min', '480', 'この時間を超えたら休憩が要る（分）'),
  ('break_need2_min', '60', 'そのとき必要な休憩（分）'),
  ('holiday_per_week', '1', '1週間に必要な休日の日数'),
  ('legal_holiday_weekday', NULL, '法定休日の曜日 0=日 .. 6=土。決めていないときは NULL'),
  ('night_from_min', '1320', '深夜のはじまり（分）22:00'),
  ('night_to_min', '1740', '深夜のおわり（分）翌5:00'),
  ('has_36', '0', '36協定を結んでいるか'),
  ('ot_month_limit_min', '2700', '月の時間外の上限（分）45時間'),
  ('ot_year_limit_min', '21600', '年の時間外の上限（分）360時間'),
  ('ot_month_over_count', '6', '月の上限を超えられる回数（年）'),
  ('ot_year_start_month', '4', '年の集計をはじめる月（36協定の起算月）'),
  ('special_clause', '0', '特別条項を使う設定か'),
  ('ot_year_special_min', '43200', '特別条項の年の上限（分）720時間'),
  ('total_month_limit_min', '6000', '単月の上限（分）100時間。これ「未満」であること'),
  ('total_avg_limit_min', '4800', '複数月平均の上限（分）80時間'),
  ('total_avg_months', '6', '平均を見る月数の最大（2〜6か月）'),
  ('ot_over_threshold_min', '3600', '割増が変わる境目（分）60時間'),
  ('rate_overtime', '1.25', '時間外の割増率'),
  ('rate_overtime_over', '1.5', '月60時間を超えた分の時間外の割増率'),
  ('rate_night', '0.25', '深夜の加算率'),
  ('rate_holiday', '1.35', '法定休日の割増率'),
  ('minor_age', '18', 'この年齢に満たない人を年少者として扱う'),
  ('flex_work', '0', '変形労働時間制を使っているか。1のとき1日・1週の単純判定をしない');
UPDATE legal_setting SET value = (SELECT CAST(night_from_min AS TEXT) FROM store WHERE id=1)
  WHERE key='night_from_min';
UPDATE legal_setting SET value = (SELECT CAST(night_to_min AS TEXT) FROM store WHERE id=1)
  WHERE key='night_to_min';
DROP TABLE wage_rate;
ALTER TABLE store DROP COLUMN night_from_min;
ALTER TABLE store DROP COLUMN night_to_min;
)sql",

    // 7: no change to the schema; recorded like every other step so that each number has one.
    "",

    // 8: month backups remember must-rest overrides too.
    R"sql(
ALTER TABLE shift_backup_row ADD COLUMN over_must_rest INTEGER NOT NULL DEFAULT 0;
)sql",

    // 9: first-run setup. A store already in use must not be sent through it again.
    R"sql(
ALTER TABLE store ADD COLUMN setup_step INTEGER NOT NULL DEFAULT 0;
UPDATE store SET setup_step = 9 WHERE (SELECT COUNT(*) FROM staff) > 0 OR COALESCE(name, '') <> '';
)sql",

    // 10: breaks of custom entries; NULL counts as no break.
    R"sql(
ALTER TABLE shift_assignment ADD COLUMN break_min INTEGER;
ALTER TABLE shift_backup_row ADD COLUMN break_min INTEGER;
)sql",

    // 11: roles can be retired without losing the rows that refer to them.
    R"sql(
ALTER TABLE role ADD COLUMN active INTEGER NOT NULL DEFAULT 1;
)sql",

    // 12: small application settings.
    R"sql(
CREATE TABLE app_setting (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
INSERT INTO app_setting (key, value) VALUES ('update_check', 'on');
)sql",

    // 13: weekly hours per staff member and the scheduling rules document.
    R"sql(
ALTER TABLE staff ADD COLUMN weekly_hours TEXT;
CREATE TABLE scheduling_rules (
  id INTEGER PRIMARY KEY CHECK(id = 1),
  body TEXT NOT NULL
);
)sql",

    // 14: company mode's document and its history.
    R"sql(
CREATE TABLE company_state (
  id INTEGER PRIMARY KEY CHECK(id=1),
  revision INTEGER NOT NULL,
  body TEXT NOT NULL
);
CREATE TABLE company_history (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  label TEXT NOT NULL,
  body TEXT NOT NULL,
  made_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
)sql",
};

}  // namespace

std::span<const std::string_view> step_batches() { return batches; }

Result<void> step(Connection& conn, std::int64_t version, std::string_view batch) {
  if (auto begun = conn.exec("BEGIN"); !begun) return begun;
  auto applied = conn.exec(batch);
  if (applied) applied = conn.run("INSERT INTO schema_version (version) VALUES (?1)", version);
  if (!applied) {
    // The rollback's own error would only hide the cause; SQLite may also have ended the
    // transaction already (a full disk, out of memory), which makes ROLLBACK fail harmlessly.
    (void)conn.exec("ROLLBACK");
    return applied;
  }
  // A failed COMMIT (a deferred constraint, a busy file) leaves the transaction open; rolling
  // it back is the caller's choice, not ours.
  return conn.exec("COMMIT");
}

Result<void> migrate(Connection& conn) {
  if (auto made = conn.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);"); !made) {
    return made;
  }
  auto version = conn.one<std::int64_t>("SELECT COALESCE(MAX(version), 0) FROM schema_version");
  if (!version) return util::fail(std::move(version.error()));
  for (std::int64_t next = std::max<std::int64_t>(*version, 0) + 1; next <= current_version; ++next) {
    if (auto done = step(conn, next, batches[static_cast<std::size_t>(next - 1)]); !done) return done;
  }
  return {};
}

}  // namespace db
