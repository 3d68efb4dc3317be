import { useEffect, useRef, useState } from 'react';
import { companyCall } from '../../api/bridge';
import type { Basis, CompanyCostReport, Id, Snapshot } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { formatDuration } from '../../lib/dates';
import { errorMessage } from '../../lib/errorMessage';
import { texts } from '../../lib/texts';
import type { RunOp } from '../runOp';
import { personOf, storeOf } from '../monthModel';
import dialogs from '../../records/RecordsDialogs.module.css';
import styles from './CompanyCostPanel.module.css';
import type { Pins } from './CostPinDialog';
import { reportKey } from './recordsModel';
import { WagesEditor } from './WagesEditor';

const c = texts.companyCost;
const yen = texts.format.yen;

type CostTab = 'stores' | 'people' | 'wages';

export interface CompanyCostPanelProps {
  snapshot: Snapshot;
  year: number;
  month: number;
  basis: Basis;
  selected: readonly Id[];
  pins: Pins;
  runOp: RunOp;
  // The wage editor opened or closed.
  onEditing: (editing: boolean) => void;
  onClose: () => void;
}

// The month's labour cost of every store: by store, by person, and each person's amounts.
export function CompanyCostPanel({ snapshot, year, month, basis, selected, pins, runOp, onEditing, onClose }: CompanyCostPanelProps) {
  const key = reportKey(year, month, basis, snapshot.revision);
  const [cached, setCached] = useState<{ key: string; report: CompanyCostReport } | null>(null);
  const [error, setError] = useState('');
  const [tab, setTab] = useState<CostTab>('stores');
  const [editing, setEditing] = useState<Id | null>(null);
  const current = useRef(key);
  current.current = key;

  useEffect(() => {
    setError('');
    companyCall('cost_report', year, month, { basis, pins }).then(
      (answer) => {
        if (current.current === key) setCached({ key, report: answer as CompanyCostReport });
      },
      (failure: unknown) => {
        if (current.current === key) setError(errorMessage(failure));
      },
    );
    // The PINs stay the same while the panel is open: closing it forgets them.
  }, [key]);

  const edit = (id: Id | null) => {
    setEditing(id);
    onEditing(id !== null);
  };

  const report = cached?.key === key ? cached.report : null;
  const nameOf = (id: Id) => personOf(snapshot, id)?.staff.name ?? '';
  const editedPerson = editing === null ? undefined : personOf(snapshot, editing);

  return (
    <Modal
      title={c.heading(year, month)}
      label={c.panel}
      onClose={onClose}
      width={1000}
      maxHeight="calc(100vh - 48px)"
      footer={<Button onClick={onClose}>{c.close}</Button>}
    >
      <div className={styles.panel}>
        <p className={styles.basis}>{basis === 'actual' ? c.basisActual : c.basisPlan}</p>
        <p className={dialogs.note}>{c.hint}</p>
        {error !== '' && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
        {!report && error === '' && <p className={dialogs.note}>{c.loading}</p>}
        {report && (
          <>
            <div className={styles.figures}>
              <Figure label={c.total} value={yen(report.total)} />
              <Figure
                label={c.selectedTotal}
                value={yen(report.stores.filter((s) => selected.includes(s.storeId)).reduce((sum, s) => sum + s.total, 0))}
              />
            </div>
            <div className={styles.tabs} role="group">
              {(
                [
                  ['stores', c.tabStores],
                  ['people', c.tabPeople],
                  ['wages', c.tabWages],
                ] as const
              ).map(([value, label]) => (
                <button
                  key={value}
                  type="button"
                  className={value === tab ? `${styles.tab} ${styles.on}` : styles.tab}
                  aria-pressed={value === tab}
                  onClick={() => setTab(value)}
                >
                  {label}
                </button>
              ))}
            </div>
            {report.wagesUnset.length > 0 && <p className={dialogs.warn}>{c.wagesUnset(report.wagesUnset.length)}</p>}
            {report.ratesUnset.length > 0 && <p className={dialogs.warn}>{c.ratesUnset}</p>}

            {tab === 'stores' && (
              <>
                <p className={dialogs.note}>{c.storesHint}</p>
                <table className={dialogs.table}>
                  <thead>
                    <tr>
                      <th className={dialogs.left}>{c.colStore}</th>
                      <th>{c.colMinutes}</th>
                      <th>{c.colPeople}</th>
                      <th>{c.colCost}</th>
                    </tr>
                  </thead>
                  <tbody>
                    {report.stores
                      .filter((s) => selected.includes(s.storeId))
                      .flatMap((s) => [
                        <tr key={s.storeId}>
                          <td className={dialogs.left}>{storeOf(snapshot, s.storeId)?.name}</td>
                          <td>{formatDuration(s.minutes)}</td>
                          <td>{c.peopleUnit(s.staff.length)}</td>
                          <td>{yen(s.total)}</td>
                        </tr>,
                        <tr key={`${s.storeId}-staff`} className={styles.allocRow}>
                          <td colSpan={4}>
                            <details>
                              <summary>{c.allocations}</summary>
                              <ul className={styles.allocations}>
                                {s.staff.map((line) => (
                                  <li key={line.personId}>
                                    <span>{nameOf(line.personId)}</span>
                                    <span>
                                      {c.allocationDays(line.days)}
                                      {formatDuration(line.minutes)}
                                    </span>
                                    <span>{yen(line.total)}</span>
                                  </li>
                                ))}
                              </ul>
                            </details>
                          </td>
                        </tr>,
                      ])}
                  </tbody>
                </table>
              </>
            )}

            {tab === 'people' && (
              <table className={dialogs.table}>
                <thead>
                  <tr>
                    <th className={dialogs.left}>{c.colPerson}</th>
                    <th>{c.colDays}</th>
                    <th>{c.colWork}</th>
                    <th>{c.colOvertime}</th>
                    <th>{c.colBase}</th>
                    <th>{c.colExtra}</th>
                    <th>{c.colMonthly}</th>
                    <th>{c.colCommute}</th>
                    <th>{c.colAllowance}</th>
                    <th>{c.colTotal}</th>
                  </tr>
                </thead>
                <tbody>
                  {report.staff
                    .filter((s) => s.days > 0)
                    .map((s) => {
                      const overtime = s.overtimeExtra + s.overtimeOverExtra;
                      return (
                        <tr key={s.staffId}>
                          <td className={dialogs.left}>{nameOf(s.staffId)}</td>
                          <td>{c.days(s.days)}</td>
                          <td>{formatDuration(s.workMin)}</td>
                          <td>{formatDuration(s.overtimeMin)}</td>
                          <td>{yen(s.base)}</td>
                          <td>
                            {yen(s.nightExtra + overtime + s.holidayExtra)}
                            <small className={styles.breakdown}>
                              {c.extraNight}
                              {yen(s.nightExtra)} {c.extraOvertime}
                              {yen(overtime)} {c.extraHoliday}
                              {yen(s.holidayExtra)}
                            </small>
                          </td>
                          <td>{yen(s.monthly)}</td>
                          <td>{yen(s.commute)}</td>
                          <td>{yen(s.allowance)}</td>
                          <td className={dialogs.bold}>{yen(s.total)}</td>
                        </tr>
                      );
                    })}
                </tbody>
              </table>
            )}

            {tab === 'wages' && (
              <>
                <p className={dialogs.note}>{c.wagesHint}</p>
                <table className={dialogs.table}>
                  <thead>
                    <tr>
                      <th className={dialogs.left}>{c.colPerson}</th>
                      <th className={dialogs.left}>{c.colHome}</th>
                      <th>{c.colHourly}</th>
                      <th>{c.colMonthlyWage}</th>
                      <th>{c.colCommuteFee}</th>
                      <th>{c.colAllowanceAmount}</th>
                      <th />
                    </tr>
                  </thead>
                  <tbody>
                    {snapshot.people.map((p) => (
                      <tr key={p.staff.id}>
                        <td className={dialogs.left}>{p.staff.name}</td>
                        <td className={dialogs.left}>{storeOf(snapshot, p.homeStoreId)?.name}</td>
                        <td>{amount(p.staff.hourlyWage)}</td>
                        <td>{amount(p.staff.monthlyWage)}</td>
                        <td>{amount(p.staff.commuteFee)}</td>
                        <td>{amount(p.staff.allowance)}</td>
                        <td>
                          <Button aria-label={c.editLabel(p.staff.name)} onClick={() => edit(p.staff.id)}>
                            {c.edit}
                          </Button>
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </>
            )}
          </>
        )}
      </div>
      {editedPerson && <WagesEditor person={editedPerson} pins={pins} runOp={runOp} onClose={() => edit(null)} />}
    </Modal>
  );
}

const amount = (value: number | null) => (value === null ? c.unset : yen(value));

function Figure({ label, value }: { label: string; value: string }) {
  return (
    <div className={styles.figure}>
      <span className={styles.figureLabel}>{label}</span>
      <span className={styles.figureValue}>{value}</span>
    </div>
  );
}
