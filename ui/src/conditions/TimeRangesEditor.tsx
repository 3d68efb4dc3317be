import type { TimeRange } from '../api/types';
import { texts } from '../lib/texts';
import { QuarterHourSelect } from './QuarterHourSelect';
import styles from './TimeControls.module.css';
import { defaultRange, nextRange } from './timeEdits';

export interface TimeRangesEditorProps {
  value: readonly TimeRange[];
  onChange: (ranges: TimeRange[]) => void;
  // Names the selects for assistive technology ("月曜" gives "月曜 1つ目の始まり").
  label: string;
  initial?: TimeRange;
}

// A day holds at most this many ranges; the core refuses more.
const maxRanges = 12;

// Ranges are neither sorted nor checked here: the core says what is wrong when they are saved.
export function TimeRangesEditor({ value, onChange, label, initial = defaultRange }: TimeRangesEditorProps) {
  const replace = (index: number, range: TimeRange) => onChange(value.map((r, i) => (i === index ? range : r)));
  return (
    <div className={styles.ranges}>
      {value.map((range, i) => (
        <div key={i} className={styles.range}>
          <QuarterHourSelect
            label={`${label} ${texts.format.things(i + 1)}目の始まり`}
            value={range.startMin}
            onChange={(startMin) => replace(i, { ...range, startMin })}
          />
          <span>〜</span>
          <QuarterHourSelect
            label={`${label} ${texts.format.things(i + 1)}目の終わり`}
            value={range.endMin}
            onChange={(endMin) => replace(i, { ...range, endMin })}
          />
          <button type="button" className={styles.link} onClick={() => onChange(value.filter((_, j) => j !== i))}>
            削除
          </button>
        </div>
      ))}
      {value.length < maxRanges && (
        <button type="button" className={styles.link} onClick={() => onChange([...value, nextRange(value, initial)])}>
          ＋ 時間帯を追加
        </button>
      )}
    </div>
  );
}
