import { useId, useState } from 'react';
import type { Id, Person, Snapshot } from '../api/types';
import { daysInMonth, formatClock, formatDuration, isoDate, weekdayChars, weekdayOf } from '../lib/dates';
import { texts } from '../lib/texts';
import { DayEditor } from './DayEditor';
import styles from './Month.module.css';
import {
  coverageText,
  dutiesOf,
  dutyText,
  hasConstraint,
  peopleOfStore,
  shownPeople,
  storeOf,
} from './monthModel';
import type { RunOp } from './runOp';

const m = texts.companyMonth;

export interface MonthOverviewProps {
  snapshot: Snapshot;
  year: number;
  month: number;
  selected: readonly Id[];
  view: 'stores' | 'people';
  runOp: RunOp;
  busy: boolean;
}

interface DayStart {
  personId: Id;
  storeId: Id;
  date: string;
}

// The month's duties of all stores in one table: a block of rows per selected store, or one row
// per person with the duties of every store. A cell opens that person's day across all stores.
export function MonthOverview({ snapshot, year, month, selected, view, runOp, busy }: MonthOverviewProps) {
  const personChoice = useId();
  const [chosen, setChosen] = useState<Id | null>(null);
  const [day, setDay] = useState<DayStart | null>(null);
  const people = shownPeople(snapshot);
  const days = Array.from({ length: daysInMonth(year, month) }, (_, i) => i + 1);
  const stores = snapshot.stores.filter((s) => selected.includes(s.id));
  const shortDays = snapshot.coverage
    .filter((c) => selected.includes(c.storeId))
    .reduce((sum, c) => sum + c.days.filter((d) => d.missing > 0).length, 0);
  const constraints = snapshot.issues.filter((i) => i.kind === 'constraint').length;

  const cell = (person: Person, storeId: Id | null, d: number) => {
    const date = isoDate(year, month, d);
    const duties = dutiesOf(snapshot, person.staff.id, date, storeId);
    const mustRest = snapshot.wishes.some((w) => w.staffId === person.staff.id && w.date === date && w.kind === 'must_rest');
    const where = storeId === null ? m.allStores : (storeOf(snapshot, storeId)?.name ?? '');
    const open = () => {
      if (!busy) setDay({ personId: person.staff.id, storeId: storeId ?? person.homeStoreId, date });
    };
    return (
      <td key={d} className={styles.cell}>
        <button
          type="button"
          tabIndex={busy ? -1 : 0}
          aria-label={m.cellLabel(person.staff.name, date, where)}
          className={styles.cellButton}
          onClick={open}
        >
          {duties.map((duty) => (
            <span key={duty.id} className={duty.storeId === person.homeStoreId ? styles.duty : `${styles.duty} ${styles.helpDuty}`}>
              <span>{dutyText(duty)}</span>
              {storeId === null && <span className={styles.dutyStore}>{storeOf(snapshot, duty.storeId)?.name}</span>}
              <span className={styles.dutyTime}>
                {formatClock(duty.fromMin)}–{formatClock(duty.toMin)}
              </span>
            </span>
          ))}
          {duties.length === 0 && <span className={styles.empty}>{mustRest ? m.wishRest : m.add}</span>}
          {hasConstraint(snapshot, person.staff.id, date) && <span className={styles.check}>{m.check}</span>}
        </button>
      </td>
    );
  };

  const totals = (person: Person) => {
    const sum = snapshot.summaries.find((s) => s.personId === person.staff.id);
    return (
      <td className={styles.total}>
        <div>{formatDuration(sum?.minutes ?? 0)}</div>
        <div className={styles.totalSub}>{m.totalDays(sum?.days ?? 0, sum?.earlyCount ?? 0)}</div>
      </td>
    );
  };

  const homeName = (person: Person) => storeOf(snapshot, person.homeStoreId)?.name ?? m.unregistered;
  const rowsOfPeople = view === 'people' && chosen !== null ? people.filter((p) => p.staff.id === chosen) : people;

  return (
    <section className={styles.overview}>
      <h2 className={styles.heading}>{view === 'stores' ? m.titleStores : m.titlePeople}</h2>
      <p className={styles.lead}>{m.lead}</p>
      {view === 'people' && (
        <div className={styles.choice}>
          <label htmlFor={personChoice}>{m.person}</label>
          <select
            id={personChoice}
            value={chosen ?? ''}
            onChange={(event) => setChosen(event.target.value === '' ? null : Number(event.target.value))}
          >
            <option value="">{m.everyone}</option>
            {people.map((p) => (
              <option key={p.staff.id} value={p.staff.id}>
                {p.staff.name}
              </option>
            ))}
          </select>
        </div>
      )}
      <div className={styles.figures}>
        <Figure label={m.selectedStores} value={selected.length} unit={m.storesUnit} />
        <Figure label={m.shortDays} value={shortDays} unit={m.countUnit} />
        <Figure label={m.constraintIssues} value={constraints} unit={m.countUnit} />
      </div>
      {people.length === 0 && (
        <p className={styles.warning}>{m.noPeople}</p>
      )}
      <div className={styles.scroller}>
        <table className={styles.table}>
          <thead>
            <tr>
              <th className={styles.nameHead}>{m.person}</th>
              {days.map((d) => {
                const weekday = weekdayOf(year, month, d);
                const mark = weekday === 0 ? styles.sun : weekday === 6 ? styles.sat : undefined;
                return (
                  <th key={d} className={mark}>
                    {m.dayHead(d, weekdayChars[weekday] ?? '')}
                  </th>
                );
              })}
              <th className={styles.totalHead}>{m.total}</th>
            </tr>
          </thead>
          <tbody>
            {view === 'stores' &&
              stores.map((store) => {
                const coverage = snapshot.coverage.find((c) => c.storeId === store.id);
                return [
                  <tr key={`head-${store.id}`} className={styles.storeRow}>
                    <th colSpan={days.length + 2}>
                      <span className={styles.storeName}>{store.name}</span>
                    </th>
                  </tr>,
                  ...peopleOfStore(snapshot, people, store.id).map((person) => (
                    <tr key={`${store.id}-${person.staff.id}`}>
                      <th className={styles.name}>
                        {person.staff.name}
                        {person.homeStoreId !== store.id && <span className={styles.helpTag}>{m.help}</span>}
                      </th>
                      {days.map((d) => cell(person, store.id, d))}
                      {totals(person)}
                    </tr>
                  )),
                  <tr key={`cover-${store.id}`} className={styles.coverRow}>
                    <th className={styles.name}>{m.coverageRow}</th>
                    {days.map((d) => {
                      const entry = coverage?.days[d - 1];
                      const { text, short } = coverageText(entry);
                      const date = isoDate(year, month, d);
                      const tip = snapshot.issues
                        .filter((i) => i.storeId === store.id && i.date === date)
                        .map((i) => i.message)
                        .join('\n');
                      return (
                        <td key={d} className={short ? `${styles.cover} ${styles.short}` : styles.cover} title={tip || undefined}>
                          {text}
                        </td>
                      );
                    })}
                    <td />
                  </tr>,
                ];
              })}
            {view === 'people' &&
              rowsOfPeople.map((person) => (
                <tr key={person.staff.id}>
                  <th className={styles.name}>
                    {person.staff.name}
                    <span className={styles.home}>{homeName(person)}</span>
                  </th>
                  {days.map((d) => cell(person, null, d))}
                  {totals(person)}
                </tr>
              ))}
          </tbody>
        </table>
      </div>
      <p className={styles.lead}>{m.hint}</p>
      {day && <DayEditor snapshot={snapshot} start={day} runOp={runOp} onClose={() => setDay(null)} />}
    </section>
  );
}

function Figure({ label, value, unit }: { label: string; value: number; unit: string }) {
  return (
    <div className={styles.figure}>
      <span className={styles.figureLabel}>{label}</span>
      <span className={styles.figureValue}>
        {value}
        <small>{unit}</small>
      </span>
    </div>
  );
}
