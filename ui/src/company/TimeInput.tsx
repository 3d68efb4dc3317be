import { texts } from '../lib/texts';
import styles from './Month.module.css';

export interface TimeInputProps {
  value: number;
  onChange: (minutes: number) => void;
  nextDay?: boolean;
  label?: string;
}

const pad = (n: number) => String(n).padStart(2, '0');

// A time of day in quarter hours; with the box "翌日" the value can lie on the next day (1440 on).
export function TimeInput({ value, onChange, nextDay = false, label = texts.timeInput.label }: TimeInputProps) {
  const later = value >= 1440;
  const shown = `${pad(Math.floor(value / 60) % 24)}:${pad(value % 60)}`;
  return (
    <span className={styles.time}>
      <input
        type="time"
        step={900}
        aria-label={label}
        value={shown}
        onChange={(event) => {
          const match = /^(\d{2}):(\d{2})/.exec(event.target.value);
          // An emptied field keeps the value it had.
          if (!match) return;
          onChange(Number(match[1]) * 60 + Number(match[2]) + (later ? 1440 : 0));
        }}
      />
      {nextDay && (
        <label className={styles.nextDay}>
          <input
            type="checkbox"
            checked={later}
            onChange={(event) => onChange((value % 1440) + (event.target.checked ? 1440 : 0))}
          />
          {texts.timeInput.nextDay}
        </label>
      )}
    </span>
  );
}
