import { useEffect, useState } from 'react';
import type { ActualWork, Basis, WorkRecord } from '../api/types';
import { Toast } from '../components/Toast';
import { dayLabel, isoDate, weekdayOf } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { groupFindings } from '../lib/findings';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { useRecordsStore } from '../state/recordsStore';
import { onRoster, useStaffStore } from '../state/staffStore';
import { ActualEditor, type ActualTarget } from './ActualEditor';
import { CostDialog } from './CostDialog';
import { LegalReportDialog } from './LegalReportDialog';
import { PinDialog } from './PinDialog';
import styles from './RecordsScreen.module.css';

type Shown = { kind: 'none' } | { kind: 'editor'; target: ActualTarget } | { kind: 'pin' } | { kind: 'cost' } | { kind: 'legal' };

const none: Shown = { kind: 'none' };

function recordOf(records: readonly WorkRecord[] | undefined, staffId: number, date: string): WorkRecord | undefined {
  return records?.find((r) => r.staffId === staffId && r.date === date);
}

// The month's hours by person and day, planned or as worked, with the days that differed from
// the plan corrected one by one; the cost estimate and the labour-law report open from its bar.
export function RecordsScreen() {
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const store = useMonthStore((s) => s.store);
  // The open days change with the calendar, the rules and the store record.
  useMonthStore((s) => s.calendar);
  useMonthStore((s) => s.rules);
  const staff = useStaffStore((s) => s.staff);
  const basis = useRecordsStore((s) => s.basis);
  const report = useRecordsStore((s) => s.report);
  const planReport = useRecordsStore((s) => s.planReport);
  const legal = useRecordsStore((s) => s.legal);
  const actuals = useRecordsStore((s) => s.actuals);
  const unlockedUntil = useRecordsStore((s) => s.unlockedUntil);
  const [shown, setShown] = useState<Shown>(none);
  const [toast, setToast] = useState<string | null>(null);
  const [loadError, setLoadError] = useState('');

  useEffect(() => {
    setLoadError('');
    useRecordsStore
      .getState()
      .load(year, month)
      .catch((failure: unknown) => setLoadError(errorMessage(failure)));
  }, [year, month, basis]);

  const costLocked = store?.costLocked ?? false;
  useEffect(() => {
    // The amounts close with the open period.
    if (shown.kind === 'cost' && costLocked && !useRecordsStore.getState().isUnlocked()) setShown(none);
  }, [unlockedUntil, costLocked, shown.kind]);

  const monthStore = useMonthStore.getState();
  const days = monthStore.days();
  const dayIndices = Array.from({ length: days }, (_, d) => d);
  const listed = onRoster(staff);
  const legalCount = groupFindings(legal?.findings ?? []).length;
  const amountsShut = costLocked && !(unlockedUntil > Date.now());

  const openCost = () => {
    if (costLocked && !useRecordsStore.getState().isUnlocked()) setShown({ kind: 'pin' });
    else setShown({ kind: 'cost' });
  };

  const saved = () => {
    setShown(none);
    setToast(texts.staffForm.saved);
  };

  const dayHead = (d: number) => {
    const weekday = weekdayOf(year, month, d + 1);
    const tone = weekday === 6 ? styles.sat : weekday === 0 ? styles.sun : '';
    return (
      <th key={d} className={`${styles.day} ${tone}`} scope="col">
        <span className={styles.dayNumber}>{d + 1}</span>
        <span className={styles.weekday}>{texts.format.weekdays[weekday]}</span>
      </th>
    );
  };

  return (
    <section className={styles.screen} aria-label={texts.nav.records}>
      <div className={styles.bar}>
        <button type="button" className={styles.monthButton} onClick={() => void monthStore.goPrevMonth()}>
          ◀ {texts.toolbar.prevMonth}
        </button>
        <span className={styles.monthLabel}>{texts.format.yearMonth(year, month)}</span>
        <button type="button" className={styles.monthButton} onClick={() => void monthStore.goNextMonth()}>
          {texts.toolbar.nextMonth} ▶
        </button>
        <span className={styles.basisLabel}>{texts.records.basisLabel}</span>
        <div className={styles.switch} role="group" aria-label={texts.records.basisLabel}>
          {(['plan', 'actual'] as Basis[]).map((b) => (
            <button
              key={b}
              type="button"
              aria-pressed={basis === b}
              className={basis === b ? `${styles.switchButton} ${styles.on}` : styles.switchButton}
              onClick={() => useRecordsStore.getState().setBasis(b)}
            >
              {b === 'plan' ? texts.records.basisPlan : texts.records.basisActual}
            </button>
          ))}
        </div>
        <span className={styles.hint}>{texts.records.hint}</span>
        <span className={styles.gap} />
        {/* Every day corrected by hand: the report's own count leaves out days marked absent,
            which have no worked record. */}
        <span className={styles.changed}>{texts.records.changedCount(actuals.length)}</span>
        <button type="button" className={styles.barButton} onClick={() => setShown({ kind: 'legal' })}>
          {legalCount > 0 ? `⚠ ${texts.records.legalOpen} ${legalCount}` : texts.records.legalOpen}
        </button>
        <button type="button" className={`${styles.barButton} ${styles.primary}`} onClick={openCost}>
          {amountsShut ? `🔒 ${texts.records.costOpen}` : texts.records.costOpen}
        </button>
      </div>
      {loadError !== '' && (
        <p className={styles.error} role="alert">
          {loadError}
        </p>
      )}
      {listed.length === 0 ? (
        <p className={styles.empty}>{texts.staff.emptyTitle}</p>
      ) : (
        <div className={styles.scroller}>
          <table className={styles.grid} style={{ width: 140 + 150 + 44 * days }}>
            <colgroup>
              <col className={styles.nameCol} />
              {dayIndices.map((d) => (
                <col key={d} className={styles.dayCol} />
              ))}
              <col className={styles.sumCol} />
            </colgroup>
            <thead>
              <tr>
                <th className={styles.corner} scope="col">
                  {texts.records.colName}
                </th>
                {dayIndices.map(dayHead)}
                <th className={styles.sumHead} scope="col">
                  {texts.records.colWork}
                </th>
              </tr>
            </thead>
            <tbody>
              {listed.map((person) => {
                const own = report?.records.filter((r) => r.staffId === person.id) ?? [];
                const workMin = own.reduce((sum, r) => sum + r.workMin, 0);
                const nightMin = own.reduce((sum, r) => sum + r.nightMin, 0);
                return (
                  <tr key={person.id}>
                    <th className={styles.name} scope="row">
                      {texts.format.person(person.name)}
                    </th>
                    {dayIndices.map((d) => {
                      const date = isoDate(year, month, d + 1);
                      const label = `${person.name} ${dayLabel(year, month, d)}`;
                      if (!monthStore.isOpen(d)) {
                        return (
                          <td key={d} className={`${styles.cell} ${styles.closed}`} aria-label={label}>
                            {texts.cell.closed}
                          </td>
                        );
                      }
                      const record = recordOf(report?.records, person.id, date);
                      const entry: ActualWork | undefined = actuals.find(
                        (a) => a.staffId === person.id && a.date === date,
                      );
                      const open = () =>
                        setShown({
                          kind: 'editor',
                          target: {
                            staffId: person.id,
                            staffName: person.name,
                            date,
                            dateLabel: dayLabel(year, month, d),
                            plan: recordOf(planReport?.records, person.id, date),
                            entry: useRecordsStore.getState().actualOf(person.id, date),
                          },
                        });
                      return (
                        <td
                          key={d}
                          className={`${styles.cell} ${record ? styles.worked : styles.rest}`}
                          title={entry && entry.note !== '' ? entry.note : undefined}
                        >
                          <button type="button" className={styles.cellButton} aria-label={label} onClick={open}>
                            {record ? texts.records.hours(record.workMin) : texts.records.rest}
                          </button>
                          {entry && <span className={styles.dot} data-testid="edited-dot" />}
                        </td>
                      );
                    })}
                    <td className={styles.sum}>
                      {texts.cost.daysUnit(own.length)}
                      {'\u3000'}
                      {texts.format.hours(workMin)}
                      <br />
                      <span className={styles.night}>
                        {texts.records.colNight} {texts.format.hours(nightMin)}
                      </span>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
      {shown.kind === 'editor' && (
        <ActualEditor
          target={shown.target}
          onClose={() => setShown(none)}
          onSave={async (actual) => {
            await useRecordsStore.getState().saveActual(year, month, actual);
            saved();
          }}
          onReset={async () => {
            await useRecordsStore.getState().resetActual(year, month, shown.target.staffId, shown.target.date);
            saved();
          }}
        />
      )}
      {shown.kind === 'pin' && <PinDialog onOk={() => setShown({ kind: 'cost' })} onClose={() => setShown(none)} />}
      {shown.kind === 'cost' && <CostDialog onClose={() => setShown(none)} />}
      {shown.kind === 'legal' && <LegalReportDialog onClose={() => setShown(none)} />}
      <Toast text={toast} durationMs={1800} onDone={() => setToast(null)} />
    </section>
  );
}
