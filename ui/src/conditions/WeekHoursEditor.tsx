import type { TimeRange } from '../api/types';
import { texts } from '../lib/texts';
import styles from './TimeControls.module.css';
import { TimeRangesEditor } from './TimeRangesEditor';
import { commonText, entryForMode, modeOf, sevenOf, weekOrder, type WeekEntry, type WeekMode } from './timeEdits';

export interface WeekHoursEditorProps {
  // Up to seven entries by weekday, Sunday first; missing ones count as null.
  value: readonly (TimeRange[] | null | undefined)[];
  // Always seven entries.
  onChange: (week: WeekEntry[]) => void;
  // Seven entries: null = no limit, an empty list = closed, else the ranges.
  common: readonly WeekEntry[];
  closedLabel?: string;
}

export function WeekHoursEditor({ value, onChange, common, closedLabel = '出勤不可' }: WeekHoursEditorProps) {
  const week = sevenOf(value);
  const set = (weekday: number, entry: WeekEntry) => onChange(week.map((e, d) => (d === weekday ? entry : e)));
  return (
    <div className={styles.week}>
      {weekOrder.map((weekday) => {
        const entry = week[weekday];
        const mode = modeOf(entry);
        const dayName = `${texts.format.weekdays[weekday]}曜`;
        return (
          <div key={weekday} className={styles.weekRow} data-weekday={weekday}>
            <span className={styles.dayName}>{dayName}</span>
            <select
              aria-label={`${dayName}の設定`}
              value={mode}
              onChange={(e) => set(weekday, entryForMode(e.target.value as WeekMode, common[weekday]))}
            >
              <option value="common">共通設定を使う</option>
              <option value="custom">時間を指定</option>
              <option value="closed">{closedLabel}</option>
            </select>
            {mode === 'common' && <span className={styles.commonText}>{commonText(common[weekday], closedLabel)}</span>}
            {mode === 'custom' && entry && (
              <TimeRangesEditor value={entry} label={dayName} onChange={(ranges) => set(weekday, ranges)} />
            )}
          </div>
        );
      })}
    </div>
  );
}
