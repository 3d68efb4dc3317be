import type { TimeRange } from '../api/types';
import { formatMinutes } from '../lib/dates';
import { texts } from '../lib/texts';
import styles from './WeekHoursEditor.module.css';

type Entry = TimeRange[] | null;

export interface WeekHoursEditorProps {
  // Up to seven entries, Sunday first; a missing one counts as null.
  value: readonly (Entry | undefined)[];
  // Always seven entries.
  onChange: (value: Entry[]) => void;
  // What "use the common setting" gives each weekday: null = no limit, empty = closed.
  common: readonly Entry[];
  closedLabel?: string;
}

// Monday first, Sunday last, as a working week is read.
const rowOrder = [1, 2, 3, 4, 5, 6, 0];
const maxRanges = 12;
const quarters = Array.from({ length: 97 }, (_, i) => i * 15);

const clock = (minutes: number) => (minutes === 1440 ? '24:00' : formatMinutes(minutes));
const describe = (entry: Entry, closedLabel: string) =>
  entry === null
    ? '時間制限なし'
    : entry.length === 0
      ? closedLabel
      : entry.map((r) => `${clock(r.startMin)}〜${clock(r.endMin)}`).join(' ／ ');

// Each weekday follows the common days and hours, has hours of its own, or is closed.
export function WeekHoursEditor({ value, onChange, common, closedLabel = '出勤不可' }: WeekHoursEditorProps) {
  const week: Entry[] = Array.from({ length: 7 }, (_, day) => value[day] ?? null);
  const set = (day: number, entry: Entry) => onChange(week.map((e, d) => (d === day ? entry : e)));

  const setMode = (day: number, mode: string) => {
    if (mode === 'common') set(day, null);
    else if (mode === 'closed') set(day, []);
    else {
      const own = common[day];
      set(day, own && own.length > 0 ? own.map((r) => ({ ...r })) : [{ startMin: 540, endMin: 1080 }]);
    }
  };

  return (
    <div className={styles.week}>
      {rowOrder.map((day) => {
        const entry = week[day] ?? null;
        const name = `${texts.format.weekdays[day]}曜`;
        const mode = entry === null ? 'common' : entry.length === 0 ? 'closed' : 'own';
        const setRange = (index: number, range: TimeRange | null) => {
          const ranges = entry ?? [];
          set(day, range === null ? ranges.filter((_, i) => i !== index) : ranges.map((r, i) => (i === index ? range : r)));
        };
        return (
          <div key={day} className={styles.row}>
            <span className={styles.day}>{name}</span>
            <select aria-label={name} value={mode} onChange={(e) => setMode(day, e.target.value)}>
              <option value="common">共通設定を使う</option>
              <option value="own">時間を指定</option>
              <option value="closed">{closedLabel}</option>
            </select>
            {mode === 'common' && <span className={styles.common}>{describe(common[day] ?? null, closedLabel)}</span>}
            {mode === 'own' && entry && (
              <div className={styles.ranges}>
                {entry.map((range, index) => (
                  <div key={index} className={styles.range}>
                    <QuarterHourSelect
                      label={`${name}の開始`}
                      value={range.startMin}
                      onChange={(startMin) => setRange(index, { ...range, startMin })}
                    />
                    <span>〜</span>
                    <QuarterHourSelect
                      label={`${name}の終了`}
                      value={range.endMin}
                      onChange={(endMin) => setRange(index, { ...range, endMin })}
                    />
                    <button type="button" className={styles.link} onClick={() => setRange(index, null)}>
                      削除
                    </button>
                  </div>
                ))}
                {entry.length < maxRanges && (
                  <button
                    type="button"
                    className={styles.link}
                    onClick={() => {
                      const last = entry[entry.length - 1];
                      const next = last
                        ? { startMin: Math.min(last.endMin + 60, 1425), endMin: Math.min(last.endMin + 240, 1440) }
                        : { startMin: 540, endMin: 1080 };
                      set(day, [...entry, next]);
                    }}
                  >
                    ＋ 時間帯を追加
                  </button>
                )}
              </div>
            )}
          </div>
        );
      })}
    </div>
  );
}

function QuarterHourSelect({ label, value, onChange }: { label: string; value: number; onChange: (v: number) => void }) {
  const options = quarters.includes(value) ? quarters : [...quarters, value].sort((a, b) => a - b);
  return (
    <select aria-label={label} value={value} onChange={(e) => onChange(Number(e.target.value))}>
      {options.map((m) => (
        <option key={m} value={m}>
          {clock(m)}
        </option>
      ))}
    </select>
  );
}
