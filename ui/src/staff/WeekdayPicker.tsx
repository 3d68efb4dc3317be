import { hasWeekday, toggleWeekday } from '../lib/dates';
import { texts } from '../lib/texts';
import styles from './WeekdayPicker.module.css';

export interface WeekdayPickerProps {
  mask: number;
  onChange: (mask: number) => void;
  // The accessible name of the row of toggles.
  label?: string;
  // Smaller toggles without the weekend colours, for the set-up's closed days.
  compact?: boolean;
}

const dayClass = (day: number) => (day === 0 ? styles.sun : day === 6 ? styles.sat : '');

// Seven toggles, Sunday first; a pressed one is a day in the mask.
export function WeekdayPicker({ mask, onChange, label, compact = false }: WeekdayPickerProps) {
  return (
    <div className={styles.row} role="group" aria-label={label}>
      {texts.format.weekdays.map((char, day) => {
        const on = hasWeekday(mask, day);
        return (
          <button
            key={char}
            type="button"
            aria-pressed={on}
            className={[styles.day, compact && styles.compact, on ? styles.on : !compact && dayClass(day)].filter(Boolean).join(' ')}
            onClick={() => onChange(toggleWeekday(mask, day))}
          >
            {char}
          </button>
        );
      })}
    </div>
  );
}
