import { useEffect, useRef, useState } from 'react';
import { companyCall } from '../../api/bridge';
import type { Basis, CompanyWorkReport, Id, Person, Snapshot, WorkDay } from '../../api/types';
import { Button } from '../../components/Button';
import { daysInMonth, formatClock, formatDuration, isoDate, weekdayChars, weekdayOf } from '../../lib/dates';
import { errorMessage } from '../../lib/errorMessage';
import { findingText, groupFindings, type NamingContext } from '../../lib/findings';
import { texts } from '../../lib/texts';
import type { RunOp } from '../runOp';
import { personOf, storeOf } from '../monthModel';
import { ActualDayEditor } from './ActualDayEditor';
import { CompanyCostPanel } from './CompanyCostPanel';
import dialogs from '../../records/RecordsDialogs.module.css';
import monthCss from '../Month.module.css';
import styles from './CompanyRecords.module.css';
import { CostPinDialog, type Pins } from './CostPinDialog';
import { belongsTo, blocksAt, lockedStores, monthTotal, recordsPeople, reportKey, unlockMs } from './recordsModel';

const r = texts.companyRecords;

export interface CompanyRecordsProps {
  snapshot: Snapshot;
  year: number;
  month: number;
  selected: readonly Id[];
  runOp: RunOp;
  busy: boolean;
  // A day editor or the wage editor is open: the screen keeps its tab and month meanwhile.
  onEditing: (editing: boolean) => void;
}

// The month as it was worked, person by person and day by day across the stores, with the
// labour-law check and the way into the labour costs.
export function CompanyRecords({ snapshot, year, month, selected, runOp, busy, onEditing }: CompanyRecordsProps) {
  const [basis, setBasis] = useState<Basis>('actual');
  const [view, setView] = useState<'people' | 'stores'>('people');
  const [cached, setCached] = useState<{ key: string; report: CompanyWorkReport } | null>(null);
  const [error, setError] = useState('');
  const [filter, setFilter] = useState('');
  // The cell being edited, with the report's row as it was when the cell was opened.
  const [open, setOpen] = useState<{ personId: Id; date: string; day: WorkDay | undefined } | null>(null);
  const [pinOpen, setPinOpen] = useState(false);
  const [panelOpen, setPanelOpen] = useState(false);
  const [pins, setPins] = useState<Pins>({});
  const [deadline, setDeadline] = useState(0);
  const [costEditing, setCostEditing] = useState(false);

  const key = reportKey(year, month, basis, snapshot.revision);
  const current = useRef(key);
  current.current = key;

  useEffect(() => {
    setError('');
    companyCall('work_report', year, month, { basis }).then(
      (answer) => {
        if (current.current === key) setCached({ key, report: answer as CompanyWorkReport });
      },
      (failure: unknown) => {
        if (current.current === key) setError(errorMessage(failure));
      },
    );
  }, [key, year, month, basis]);

  // Told through a ref: the screen's callback is a new function on every drawing.
  const tell = useRef(onEditing);
  tell.current = onEditing;
  const editing = open !== null || costEditing;
  useEffect(() => tell.current(editing), [editing]);
  useEffect(() => () => tell.current(false), []);

  const locked = lockedStores(snapshot);
  const anyLocked = locked.length > 0;

  const closePanel = () => {
    setPanelOpen(false);
    setPins({});
    setDeadline(0);
    setCostEditing(false);
  };

  // The amounts of locked stores close by themselves once the unlock has run out.
  useEffect(() => {
    if (!panelOpen || !anyLocked || deadline === 0) return;
    const timer = setTimeout(closePanel, Math.max(0, deadline - Date.now()));
    return () => clearTimeout(timer);
  }, [panelOpen, anyLocked, deadline]);

  const openCost = () => {
    if (anyLocked) {
      setPinOpen(true);
      return;
    }
    setPins({});
    setPanelOpen(true);
  };

  const report = cached?.key === key ? cached.report : null;
  const days = report?.days ?? [];
  const people = recordsPeople(snapshot, days, filter);
  const dates = Array.from({ length: daysInMonth(year, month) }, (_, i) => isoDate(year, month, i + 1));
  const stores = snapshot.stores.filter((s) => selected.includes(s.id));
  const rowsOf = (storeId: Id) => people.filter((p) => belongsTo(p, days, storeId));
  const peopleRows = people.filter((p) => stores.some((s) => belongsTo(p, days, s.id)));
  const dayOf = (personId: Id, date: string) => days.find((d) => d.personId === personId && d.date === date);

  const cell = (person: Person, storeId: Id | null, date: string) => {
    const day = dayOf(person.staff.id, date);
    const blocks = blocksAt(day, storeId);
    const recorded = basis === 'actual' && day?.recorded === true;
    const where = storeId === null ? r.allStores : (storeOf(snapshot, storeId)?.name ?? '');
    return (
      <td key={date} className={monthCss.cell}>
        <button
          type="button"
          className={monthCss.cellButton}
          disabled={busy || !report}
          aria-label={r.cellLabel(person.staff.name, date, where)}
          onClick={() => setOpen({ personId: person.staff.id, date, day })}
        >
          {blocks.map((b, i) => (
            <span key={i} className={recorded ? `${styles.block} ${styles.recorded}` : styles.block}>
              {storeId === null && <small className={styles.blockStore}>{storeOf(snapshot, b.storeId)?.name}</small>}
              <span className={styles.blockTime}>
                {formatClock(b.fromMin)}–{formatClock(b.toMin)}
              </span>
              <span className={styles.blockBreak}>{r.breakMin(b.breakMin)}</span>
            </span>
          ))}
          {blocks.length === 0 && <span className={monthCss.empty}>{recorded ? r.noWork : r.add}</span>}
          {recorded && blocks.length > 0 && <span className={styles.recordedMark}>{r.recorded}</span>}
        </button>
      </td>
    );
  };

  const total = (person: Person, storeId: Id | null) => {
    const sum = monthTotal(days, person.staff.id, storeId);
    return (
      <td className={monthCss.total}>
        <div>{formatDuration(sum.minutes)}</div>
        <div className={monthCss.totalSub}>{r.days(sum.days)}</div>
      </td>
    );
  };

  const head = (
    <thead>
      <tr>
        <th className={monthCss.nameHead}>{r.person}</th>
        {dates.map((date, i) => {
          const weekday = weekdayOf(year, month, i + 1);
          const mark = weekday === 0 ? monthCss.sun : weekday === 6 ? monthCss.sat : undefined;
          return (
            <th key={date} className={mark}>
              {texts.companyMonth.dayHead(i + 1, weekdayChars[weekday] ?? '')}
            </th>
          );
        })}
        <th className={monthCss.totalHead}>{view === 'people' ? r.totalPeople : r.totalStores}</th>
      </tr>
    </thead>
  );

  const grid = () => {
    const nobody = view === 'people' ? peopleRows.length === 0 : stores.every((s) => rowsOf(s.id).length === 0);
    if (nobody) return <p className={monthCss.warning}>{r.nobody}</p>;
    return (
      <div className={monthCss.scroller}>
        <table className={monthCss.table}>
          {head}
          <tbody>
            {view === 'people' &&
              peopleRows.map((person) => (
                <tr key={person.staff.id}>
                  <th className={monthCss.name} scope="row">
                    {person.staff.name}
                    <small className={monthCss.home}>{storeOf(snapshot, person.homeStoreId)?.name ?? r.homeUnknown}</small>
                  </th>
                  {dates.map((date) => cell(person, null, date))}
                  {total(person, null)}
                </tr>
              ))}
            {view === 'stores' &&
              stores.flatMap((store) => [
                <tr key={`store-${store.id}`} className={monthCss.storeRow}>
                  <th colSpan={dates.length + 2} scope="rowgroup">
                    {store.name}
                  </th>
                </tr>,
                ...rowsOf(store.id).map((person) => (
                  <tr key={`${store.id}-${person.staff.id}`}>
                    <th className={monthCss.name} scope="row">
                      {person.staff.name}
                    </th>
                    {dates.map((date) => cell(person, store.id, date))}
                    {total(person, store.id)}
                  </tr>
                )),
              ])}
          </tbody>
        </table>
      </div>
    );
  };

  const naming: NamingContext = { staff: snapshot.people.map((p) => p.staff), roles: [], patterns: [], coverage: [] };
  const findings = groupFindings(report?.legal.findings ?? []);
  const lines = (report?.legal.month ?? []).filter((line) => line.workMin > 0);
  const nameOf = (id: Id) => personOf(snapshot, id)?.staff.name ?? '';

  return (
    <section className={styles.records}>
      <div className={styles.top}>
        <div>
          <h2 className={monthCss.heading}>{r.heading}</h2>
          <p className={monthCss.lead}>{r.lead}</p>
        </div>
        <Button look="primary" disabled={busy || !report} onClick={openCost}>
          {anyLocked ? r.costLocked : ''}
          {r.cost}
        </Button>
      </div>

      <div className={styles.card}>
        <div className={styles.controls}>
          <span className={styles.controlLabel}>{r.basis}</span>
          <div className={styles.switch}>
            {(
              [
                ['plan', r.basisPlan],
                ['actual', r.basisActual],
              ] as const
            ).map(([value, label]) => (
              <button key={value} type="button" aria-pressed={basis === value} onClick={() => setBasis(value)}>
                {label}
              </button>
            ))}
          </div>
          <div className={styles.switch}>
            {(
              [
                ['stores', r.viewStores],
                ['people', r.viewPeople],
              ] as const
            ).map(([value, label]) => (
              <button key={value} type="button" aria-pressed={view === value} onClick={() => setView(value)}>
                {label}
              </button>
            ))}
          </div>
          <label className={styles.filter}>
            {r.filter}
            <input aria-label={r.filterLabel} value={filter} onChange={(event) => setFilter(event.target.value)} />
          </label>
        </div>
        <p className={monthCss.lead}>
          {basis === 'actual' ? r.hintActual : r.hintPlan}
          {r.recordedDays(report ? String(report.actualDays) : r.noReport)}
        </p>
      </div>

      {error !== '' ? (
        <p className={monthCss.error} role="alert">
          {error}
        </p>
      ) : (
        !report && <p className={monthCss.lead}>{r.loading}</p>
      )}
      {report?.warnings.map((warning, i) => (
        <p key={i} className={monthCss.warning}>
          {warning}
        </p>
      ))}

      {report && grid()}
      <p className={monthCss.lead}>{r.gridHint}</p>

      <details className={styles.card}>
        <summary className={styles.legalTitle}>
          {r.legalTitle}
          {findings.length > 0 && r.legalCount(findings.length)}
        </summary>
        <div className={styles.legal}>
          <p className={monthCss.lead}>{r.legalHint}</p>
          {findings.length === 0 && <p>{r.legalNone}</p>}
          {findings.map((entry, i) => (
            <p key={i} className={monthCss.warning}>
              {findingText(entry.f, naming, entry.n)}
            </p>
          ))}
          {report?.legal.flexSkipped && <p className={monthCss.lead}>{r.flexSkipped}</p>}
          {lines.length > 0 && (
            <table className={dialogs.table}>
              <thead>
                <tr>
                  <th className={dialogs.left}>{r.colPerson}</th>
                  <th>{r.colWork}</th>
                  <th>{r.colOvertime}</th>
                  <th>{r.colHoliday}</th>
                  <th>{r.colYear}</th>
                </tr>
              </thead>
              <tbody>
                {lines.map((line) => (
                  <tr key={line.staffId}>
                    <td className={dialogs.left}>{nameOf(line.staffId)}</td>
                    <td>{formatDuration(line.workMin)}</td>
                    <td>{formatDuration(line.overtimeMin)}</td>
                    <td>{formatDuration(line.holidayWorkMin)}</td>
                    <td>{formatDuration(line.yearOvertimeMin)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          {(report?.legal.avgDetail.length ?? 0) > 0 && (
            <details>
              <summary>{r.avgTitle}</summary>
              {report?.legal.avgDetail.map((d, i) => (
                <p key={i} className={styles.avgLine}>
                  {r.avgLine(nameOf(d.staffId), d.months, formatDuration(d.avgMin), d.span)}
                </p>
              ))}
            </details>
          )}
        </div>
      </details>

      {open && (
        <ActualDayEditor
          snapshot={snapshot}
          personId={open.personId}
          date={open.date}
          day={open.day}
          runOp={runOp}
          onClose={() => setOpen(null)}
        />
      )}
      {pinOpen && (
        <CostPinDialog
          stores={locked}
          onClose={() => setPinOpen(false)}
          onOk={(entered) => {
            setPins(entered);
            setDeadline(Date.now() + unlockMs);
            setPinOpen(false);
            setPanelOpen(true);
          }}
        />
      )}
      {panelOpen && (
        <CompanyCostPanel
          snapshot={snapshot}
          year={year}
          month={month}
          basis={basis}
          selected={selected}
          pins={pins}
          runOp={runOp}
          onEditing={setCostEditing}
          onClose={closePanel}
        />
      )}
    </section>
  );
}
