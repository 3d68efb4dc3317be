import { useEffect, useRef, useState } from 'react';
import { getNeedOverride, getNeeds } from '../api/commands';
import type { DayKind, Id, NeedCell } from '../api/types';
import { Button } from '../components/Button';
import { dayLabel, daysInMonth, isoDate, weekdayOf } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { useStaffStore } from '../state/staffStore';
import { Card } from './Card';
import styles from './Card.module.css';
import own from './CalendarCard.module.css';
import { withCount } from './NeedsCard';
import { cellKey, NeedTable } from './NeedTable';

const c = texts.conditions;

export const calendarKinds: readonly { kind: DayKind; label: string }[] = [
  { kind: 'normal', label: c.dayKindNormal },
  { kind: 'busy', label: c.dayKindBusy },
  { kind: 'quiet', label: c.dayKindQuiet },
  { kind: 'closed', label: c.dayKindClosed },
  { kind: 'open', label: c.dayKindOpen },
];

const tagOf: Record<string, string> = { busy: c.dayKindBusy, quiet: c.dayKindQuiet, closed: c.dayKindClosed, open: c.dayKindOpen };

// The cells a date starts from: its own override, else the usual needs of its kind ("open" counts
// as an ordinary day), none for a closed day.
export async function cellsOfDate(date: string, kind: string): Promise<NeedCell[]> {
  const own = await getNeedOverride(date);
  if (own.length > 0) return own;
  if (kind === 'closed') return [];
  return getNeeds(kind === 'open' ? 'normal' : kind);
}

// Loaded cells under the ones edited since the date was chosen: an edit survives a reload of the
// day (its kind changed), except on a closed day, which starts empty.
export function mergeEdited(loaded: readonly NeedCell[], shown: readonly NeedCell[], edited: ReadonlySet<string>): NeedCell[] {
  if (edited.size === 0) return [...loaded];
  const kept = shown.filter((cell) => edited.has(cellKey(cell.roleId, cell.patternId)));
  return [...loaded.filter((cell) => !edited.has(cellKey(cell.roleId, cell.patternId))), ...kept];
}

export interface CalendarCardProps {
  onSaved: () => void;
}

export function CalendarCard({ onSaved }: CalendarCardProps) {
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const calendar = useMonthStore((s) => s.calendar);
  // Read so that the closed-day marks follow the store and the rules.
  useMonthStore((s) => s.store);
  useMonthStore((s) => s.rules);
  const patterns = useMonthStore((s) => s.patterns);
  const roles = useStaffStore((s) => s.roles);
  const month$ = useMonthStore.getState();

  const [selected, setSelected] = useState<number | null>(null);
  const [cells, setCells] = useState<NeedCell[]>([]);
  const [note, setNote] = useState('');
  const [error, setError] = useState('');
  const edited = useRef(new Set<string>());
  const shown = useRef(cells);
  shown.current = cells;
  const loads = useRef(0);
  const loadedDate = useRef<string | null>(null);

  const days = daysInMonth(year, month);
  const day = selected !== null && selected < days ? selected : null;
  const date = day === null ? null : isoDate(year, month, day + 1);
  const entry = date === null ? undefined : calendar.find((d) => d.date === date);
  const kind = entry?.kind ?? 'normal';
  const storedNote = entry?.note ?? '';

  async function load(forDate: string, forKind: string) {
    const token = ++loads.current;
    if (loadedDate.current !== forDate) edited.current = new Set();
    loadedDate.current = forDate;
    try {
      const loaded = await cellsOfDate(forDate, forKind);
      if (token !== loads.current) return;
      if (forKind === 'closed') edited.current = new Set();
      setCells(mergeEdited(loaded, shown.current, edited.current));
    } catch (failure) {
      if (token === loads.current) setError(errorMessage(failure));
    }
  }

  useEffect(() => {
    if (date === null) {
      loads.current++;
      return;
    }
    void load(date, kind);
    // Every load is for the date and kind on screen when it began.
  }, [date, kind]);

  useEffect(() => setNote(storedNote), [date, storedNote]);

  async function attempt(action: () => Promise<unknown>): Promise<boolean> {
    try {
      await action();
    } catch (failure) {
      // Nothing was saved: the edits stay and the card says why, without the toast.
      setError(errorMessage(failure));
      return false;
    }
    setError('');
    onSaved();
    return true;
  }

  const setKind = (next: string) => date && void attempt(() => month$.setDayKind(date, next, note));
  const leaveNote = () => date && note !== storedNote && void attempt(() => month$.setDayKind(date, kind, note));

  async function save() {
    if (!date) return;
    const sent = cells;
    if (await attempt(() => month$.saveDayNeeds(date, sent))) edited.current = new Set();
  }

  async function reset() {
    if (!date) return;
    if (!(await attempt(() => month$.saveDayNeeds(date, [])))) return;
    edited.current = new Set();
    await load(date, kind);
  }

  const edit = (roleId: Id, patternId: Id, count: number) => {
    edited.current.add(cellKey(roleId, patternId));
    setCells((all) => withCount(all, roleId, patternId, count, true));
  };

  const first = weekdayOf(year, month, 1);
  const monthButtons = {
    before: (
      <button type="button" className={own.monthButton} onClick={() => void month$.goPrevMonth()}>
        ◀ {texts.toolbar.prevMonth}
      </button>
    ),
    after: (
      <button type="button" className={own.monthButton} onClick={() => void month$.goNextMonth()}>
        {texts.toolbar.nextMonth} ▶
      </button>
    ),
  };

  return (
    <Card
      label={c.calendarSection}
      title={`${c.calendarSection}\u3000${texts.format.yearMonth(year, month)}`}
      hint={c.calendarHint}
      error={error}
      {...monthButtons}
    >
      <div className={own.grid} role="group" aria-label={c.calendarSection}>
        {texts.format.weekdays.map((name, d) => (
          <div key={name} className={own.head} data-weekday={d} aria-hidden="true">
            {name}
          </div>
        ))}
        {Array.from({ length: first }, (_, i) => (
          <div key={`blank${i}`} />
        ))}
        {Array.from({ length: days }, (_, d) => {
          const dayKind = month$.dayKindOf(d);
          const closedByWeek = dayKind === 'normal' && !month$.isOpen(d);
          const tag = tagOf[dayKind] ?? (closedByWeek ? c.closedLabel : '');
          return (
            <button
              key={d}
              type="button"
              aria-pressed={d === day}
              aria-label={`${dayLabel(year, month, d)}${tag ? ` ${tag}` : ''}`}
              className={d === day ? `${own.day} ${own.selected}` : own.day}
              data-kind={closedByWeek ? 'weekly-closed' : dayKind}
              onClick={() => setSelected(d === day ? null : d)}
            >
              <span className={own.number}>{d + 1}</span>
              {tag && <span className={own.tag}>{tag}</span>}
            </button>
          );
        })}
      </div>
      {day !== null && date !== null && (
        <div className={own.panel} role="region" aria-label={dayLabel(year, month, day)}>
          <h3 className={own.dayTitle}>{dayLabel(year, month, day)}</h3>
          <div className={own.kinds} role="group" aria-label="日の種類">
            {calendarKinds.map(({ kind: k, label }) => (
              <button
                key={k}
                type="button"
                aria-pressed={k === kind}
                className={k === kind ? `${own.kind} ${own.kindOn}` : own.kind}
                onClick={() => setKind(k)}
              >
                {label}
              </button>
            ))}
          </div>
          <label className={styles.formRow}>
            <span className={styles.label}>{c.dayNote}</span>
            <input className={`${styles.input} ${own.note}`} value={note} onChange={(e) => setNote(e.target.value)} onBlur={leaveNote} />
          </label>
          <h4 className={own.overrideTitle}>{c.dayNeedOverride}</h4>
          <NeedTable patterns={patterns} roles={roles} cells={cells} onChange={edit} label={c.dayNeedOverride} />
          <div className={styles.actions}>
            <Button look="primary" onClick={() => void save()}>
              {c.save}
            </Button>
            <Button onClick={() => void reset()}>{c.dayNeedReset}</Button>
          </div>
        </div>
      )}
    </Card>
  );
}
