import { useState } from 'react';
import { Button } from '../components/Button';
import { formatMinutes, hasWeekday, parseTime, toggleWeekday } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { Card } from './Card';
import styles from './Card.module.css';
import own from './StoreCard.module.css';

export interface StoreCardProps {
  onSaved: () => void;
}

// The opening hours as typed: blank means none; otherwise a time, and the end after the start.
export function checkOpenHours(fromText: string, toText: string): { from: number | null; to: number | null } | string {
  const read = (text: string) => (text.trim() === '' ? null : parseTime(text));
  const from = read(fromText);
  const to = read(toText);
  if ((fromText.trim() !== '' && from === null) || (toText.trim() !== '' && to === null)) return texts.check.timeShape;
  if (from !== null && to !== null && to <= from) return texts.check.endBeforeStart;
  return { from, to };
}

export function StoreCard({ onSaved }: StoreCardProps) {
  const stored = useMonthStore((s) => s.store);
  // The copy is taken once: a save elsewhere does not overwrite what is being typed here.
  const [copy, setCopy] = useState(() => stored!);
  const [fromText, setFromText] = useState(() => formatMinutes(stored?.openFrom));
  const [toText, setToText] = useState(() => formatMinutes(stored?.openTo));
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);

  async function save() {
    const hours = checkOpenHours(fromText, toText);
    if (typeof hours === 'string') {
      setError(hours);
      return;
    }
    setError('');
    setSaving(true);
    try {
      await useMonthStore.getState().saveStoreInfo({ ...copy, openFrom: hours.from, openTo: hours.to });
      onSaved();
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setSaving(false);
    }
  }

  return (
    <Card label={texts.conditions.storeSection} title={texts.conditions.storeSection} error={error}>
      <label className={styles.formRow}>
        <span className={styles.label}>{texts.conditions.storeName}</span>
        <input className={`${styles.input} ${own.name}`} value={copy.name} onChange={(e) => setCopy({ ...copy, name: e.target.value })} />
      </label>
      <div className={styles.formRow}>
        <span className={styles.label}>{texts.conditions.openWeekdays}</span>
        <div className={own.weekdays} role="group" aria-label={texts.conditions.openWeekdays}>
          {texts.format.weekdays.map((day, d) => {
            const on = hasWeekday(copy.openWeekdays, d);
            return (
              <button
                key={day}
                type="button"
                aria-pressed={on}
                className={on ? `${own.weekday} ${own.on}` : own.weekday}
                data-weekday={d}
                onClick={() => setCopy({ ...copy, openWeekdays: toggleWeekday(copy.openWeekdays, d) })}
              >
                {day}
              </button>
            );
          })}
        </div>
        <span className={styles.note}>{texts.conditions.openWeekdaysHint}</span>
      </div>
      <div className={styles.formRow}>
        <span className={styles.label}>{texts.conditions.openHours}</span>
        <input
          className={`${styles.input} ${styles.narrow}`}
          aria-label={`${texts.conditions.openHours}の始まり`}
          placeholder="9:00"
          value={fromText}
          onChange={(e) => setFromText(e.target.value)}
        />
        <span>〜</span>
        <input
          className={`${styles.input} ${styles.narrow}`}
          aria-label={`${texts.conditions.openHours}の終わり`}
          placeholder="22:00"
          value={toText}
          onChange={(e) => setToText(e.target.value)}
        />
      </div>
      <div className={styles.actions}>
        <Button look="primary" disabled={saving} onClick={() => void save()}>
          {texts.conditions.save}
        </Button>
      </div>
    </Card>
  );
}
