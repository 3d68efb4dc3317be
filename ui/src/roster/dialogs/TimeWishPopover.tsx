import { useState } from 'react';
import type { DayWish } from '../../api/types';
import { Button } from '../../components/Button';
import { formatMinutes, parseTime } from '../../lib/dates';
import { errorMessage } from '../../lib/errorMessage';
import { texts } from '../../lib/texts';
import styles from './TimeWishPopover.module.css';

export interface TimeTarget {
  staffId: number;
  staffName: string;
  dayIndex: number;
  x: number;
  y: number;
}

export const POPOVER_WIDTH = 250;

// Checks the two typed times; the error sentence, or the minutes.
export function readTimes(fromText: string, toText: string): { from: number; to: number } | string {
  const from = parseTime(fromText);
  const to = parseTime(toText);
  if (from === null || to === null) return texts.check.timeShape;
  if (to <= from) return texts.check.endBeforeStart;
  return { from, to };
}

interface Props {
  target: TimeTarget;
  wish: DayWish | undefined;
  dayText: string;
  onApply: (fromMin: number, toMin: number) => Promise<void>;
  onClear: () => Promise<void>;
  onClose: () => void;
}

// The hours one person can work on one day, typed or picked from three presets.
export function TimeWishPopover({ target, wish, dayText, onApply, onClear, onClose }: Props) {
  const timed = wish?.kind === 'time';
  const [from, setFrom] = useState(timed ? formatMinutes(wish.fromMin) : '17:00');
  const [to, setTo] = useState(timed ? formatMinutes(wish.toMin) : '22:00');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const act = async (write: () => Promise<void>) => {
    setBusy(true);
    try {
      await write();
      onClose();
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const apply = () => {
    const times = readTimes(from, to);
    if (typeof times === 'string') {
      setError(times);
      return;
    }
    void act(() => onApply(times.from, times.to));
  };

  return (
    <div
      className={styles.popover}
      role="dialog"
      aria-label={texts.wishes.timeTitle}
      style={{ left: target.x, top: target.y, width: POPOVER_WIDTH }}
      onMouseDown={(event) => event.stopPropagation()}
    >
      <p className={styles.head}>{texts.wishes.timeTitle}</p>
      <p className={styles.who}>
        {texts.format.person(target.staffName)}　{dayText}
      </p>
      {error && (
        <p className={styles.error} role="alert">
          {error}
        </p>
      )}
      <div className={styles.presets}>
        {texts.wishes.quick.map((q) => (
          <button
            key={q.label}
            type="button"
            className={styles.preset}
            onClick={() => {
              setFrom(q.from);
              setTo(q.to);
              setError('');
            }}
          >
            {q.label}
          </button>
        ))}
      </div>
      <form
        className={styles.times}
        onSubmit={(event) => {
          event.preventDefault();
          apply();
        }}
      >
        <input className={styles.time} aria-label="はじまり" value={from} onChange={(e) => setFrom(e.target.value)} />
        <span>〜</span>
        <input className={styles.time} aria-label="おわり" value={to} onChange={(e) => setTo(e.target.value)} />
        <button type="submit" hidden />
      </form>
      <div className={styles.foot}>
        {wish && (
          <button type="button" className={styles.clear} disabled={busy} onClick={() => void act(onClear)}>
            {texts.wishes.timeClear}
          </button>
        )}
        <span className={styles.spacer} />
        <Button onClick={onClose}>{texts.confirm.cancel}</Button>
        <Button look="primary" disabled={busy} onClick={apply}>
          {texts.wishes.timeApply}
        </Button>
      </div>
    </div>
  );
}
