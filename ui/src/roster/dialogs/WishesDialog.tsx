import { useEffect, useState, type MouseEvent } from 'react';
import type { DayWish } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { dayLabel, formatMinutes, weekdayOf, weekdayName } from '../../lib/dates';
import { texts } from '../../lib/texts';
import { useMonthStore } from '../../state/monthStore';
import { onRoster, useStaffStore } from '../../state/staffStore';
import { TimeWishPopover, type TimeTarget } from './TimeWishPopover';
import styles from './WishesDialog.module.css';

type Mode = 'rest' | 'time';

export interface WishLook {
  text: string;
  look: 'closed' | 'must' | 'prefer' | 'time' | 'empty';
}

// "17:00" reads "17", "9:30" stays, "翌1:00" reads "翌1": the start is all the cell has room for.
export const startText = (minutes: number | null | undefined) => formatMinutes(minutes).replace(/:00$/, '');

export function wishLook(open: boolean, wish: DayWish | undefined): WishLook {
  if (!open) return { text: texts.cell.closed, look: 'closed' };
  switch (wish?.kind) {
    case 'must_rest':
      return { text: '▓', look: 'must' };
    case 'prefer_rest':
      return { text: '░', look: 'prefer' };
    case 'time':
      return { text: startText(wish.fromMin), look: 'time' };
    default:
      return { text: '・', look: 'empty' };
  }
}

// Where the time popover opens beside a cell, kept inside the window.
export function popoverPlace(cell: { right: number; bottom: number }, window: { width: number; height: number }) {
  return { x: Math.min(cell.right + 6, window.width - 262), y: Math.min(cell.bottom + 4, window.height - 240) };
}

export const restExplanation = [
  texts.wishes.howToRest,
  texts.wishes.step1,
  texts.wishes.step2,
  texts.wishes.step3,
].join('　') + `／${texts.wishes.stepTime}`;

export function WishesDialog({ onClose }: { onClose: () => void }) {
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const days = useMonthStore((s) => s.days());
  // The cells read the month's wishes, calendar and rules through the store's queries.
  useMonthStore((s) => s.wishes);
  useMonthStore((s) => s.calendar);
  useMonthStore((s) => s.rules);
  useMonthStore((s) => s.store);
  const staff = useStaffStore((s) => s.staff);
  const [mode, setMode] = useState<Mode>('rest');
  const [target, setTarget] = useState<TimeTarget | null>(null);

  const active = onRoster(staff);
  const monthStore = useMonthStore.getState();
  const dayIndices = Array.from({ length: days }, (_, d) => d);

  useEffect(() => {
    if (!target) return;
    // Escape closes the open popover first; the dialog stays for the next press.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      setTarget(null);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [target]);

  const pressCell = (event: MouseEvent<HTMLButtonElement>, staffId: number, staffName: string, d: number) => {
    if (!monthStore.isOpen(d)) return;
    if (mode === 'rest') {
      // A failed write is put back by the store and told on the root's error line.
      monthStore.cycleRestWish(staffId, d).catch(() => undefined);
      return;
    }
    const rect = event.currentTarget.getBoundingClientRect();
    setTarget({ staffId, staffName, dayIndex: d, ...popoverPlace(rect, { width: window.innerWidth, height: window.innerHeight }) });
  };

  const weekendClass = (d: number) => {
    const weekday = weekdayOf(year, month, d + 1);
    return weekday === 6 ? styles.sat : weekday === 0 ? styles.sun : '';
  };

  return (
    <Modal
      title={texts.wishes.title}
      onClose={onClose}
      width={1100}
      height="86vh"
      footer={<Button onClick={onClose}>{texts.wishes.close}</Button>}
    >
      <div className={styles.frame}>
        <div className={styles.modeBar}>
          <span className={styles.modeLabel}>{texts.wishes.modeLabel}</span>
          <div className={styles.switch} role="group" aria-label={texts.wishes.modeLabel}>
            <button
              type="button"
              aria-pressed={mode === 'rest'}
              className={mode === 'rest' ? styles.on : ''}
              onClick={() => {
                setMode('rest');
                setTarget(null);
              }}
            >
              {texts.wishes.modeRest}
            </button>
            <button type="button" aria-pressed={mode === 'time'} className={mode === 'time' ? styles.on : ''} onClick={() => setMode('time')}>
              {texts.wishes.modeTime}
            </button>
          </div>
          {/* Both explanations take the same place, the other one out of sight, so that the bar keeps
              the height of the longer and the grid below does not move when the mode changes. */}
          <span className={styles.explain}>
            <span className={mode === 'rest' ? undefined : styles.unseen} aria-hidden={mode === 'rest' ? undefined : true}>
              {restExplanation}
            </span>
            <span className={mode === 'time' ? undefined : styles.unseen} aria-hidden={mode === 'time' ? undefined : true}>
              {texts.wishes.howToTime}
            </span>
          </span>
          <span className={styles.spacer} />
          <span className={styles.legend}>
            <span className={`${styles.chip} ${styles.must}`}>▓</span>
            {texts.wishes.legendMust}
            <span className={`${styles.chip} ${styles.prefer}`}>░</span>
            {texts.wishes.legendPrefer}
            <span className={`${styles.chip} ${styles.time}`}>時</span>
            {texts.wishes.legendTime}
          </span>
        </div>
        {active.length === 0 ? (
          <p className={styles.noStaff}>{texts.wishes.noStaff}</p>
        ) : (
          <div className={styles.scroller} onScroll={() => setTarget(null)}>
            <table className={styles.grid}>
              <thead>
                <tr>
                  <th className={styles.corner} />
                  {dayIndices.map((d) => (
                    <th key={d} className={`${styles.dayHead} ${weekendClass(d)}`}>
                      <span className={styles.dayNumber}>{d + 1}</span>
                      <span className={styles.weekday}>{weekdayName(year, month, d)}</span>
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {active.map((person) => (
                  <tr key={person.id}>
                    <th scope="row" className={styles.name}>
                      {texts.format.person(person.name)}
                    </th>
                    {dayIndices.map((d) => {
                      const open = monthStore.isOpen(d);
                      const { text, look } = wishLook(open, monthStore.wishOf(person.id, d));
                      return (
                        <td key={d} className={styles.cellBox}>
                          <button
                            type="button"
                            className={`${styles.cell} ${styles[look]}`}
                            title={dayLabel(year, month, d)}
                            data-wish-cell={`${person.id}-${d}`}
                            disabled={!open}
                            onClick={(event) => pressCell(event, person.id, person.name, d)}
                          >
                            {text}
                          </button>
                        </td>
                      );
                    })}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
        {target && (
          <TimeWishPopover
            key={`${target.staffId}-${target.dayIndex}`}
            target={target}
            wish={monthStore.wishOf(target.staffId, target.dayIndex)}
            dayText={dayLabel(year, month, target.dayIndex)}
            onApply={(from, to) => monthStore.setTimeWish(target.staffId, target.dayIndex, from, to)}
            onClear={() => monthStore.removeWish(target.staffId, target.dayIndex)}
            onClose={() => setTarget(null)}
          />
        )}
      </div>
    </Modal>
  );
}
