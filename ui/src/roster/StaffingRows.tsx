import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { staffingDetail } from '../api/commands';
import type { DayStaffing, Role } from '../api/types';
import { errorMessage } from '../lib/errorMessage';
import { useMonthStore } from '../state/monthStore';
import { monthKey, useRosterStore } from '../state/rosterStore';
import { useStaffStore } from '../state/staffStore';
import { StaffingDetailDialog } from './StaffingDetailDialog';
import { neededRoles, roleCellOf } from './staffingModel';
import styles from './StaffingRows.module.css';

export interface StaffingRowsProps {
  days: readonly number[];
  wholeMonth: boolean;
  showRole: boolean;
}

interface StaffingCellsProps {
  days: readonly number[];
  wholeMonth: boolean;
  report: readonly DayStaffing[];
  shownRoles: readonly Role[];
  error: string | null;
  onOpen: (day: number) => void;
  onRetry: () => void;
}

// The rows themselves, drawn only when the report, the roles shown or the view changed: an edit
// changes the roster at once, but these rows only once the report about it is in.
const StaffingCells = memo(function StaffingCells({ days, wholeMonth, report, shownRoles, error, onOpen, onRetry }: StaffingCellsProps) {
  return (
    <>
      <tr className={styles.row}>
        <th scope="row" className={styles.name}>
          時間・役割の内訳
        </th>
        {days.map((d) => {
          const entry = report[d];
          const short = entry !== undefined && entry.missing !== 0;
          return (
            <td key={d} className={`${styles.day} ${short ? styles.short : ''}`}>
              {entry && (
                <button
                  type="button"
                  className={entry.missing > 0 ? styles.missing : styles.detail}
                  aria-label={`${d + 1}日の時間と役割の内訳`}
                  onClick={() => onOpen(d)}
                >
                  {entry.missing > 0 ? `不足${entry.missing}` : '内訳'}
                </button>
              )}
            </td>
          );
        })}
        {!wholeMonth && <td className={styles.sumNote}>配置／必要人数</td>}
      </tr>
      {shownRoles.map((role) => (
        <tr key={role.id} className={styles.row}>
          <th scope="row" className={styles.name}>
            {role.name}
          </th>
          {days.map((d) => {
            const entry = report[d];
            const cell = entry && roleCellOf(entry, role.id);
            return (
              <td key={d} className={`${styles.roleDay} ${cell?.short ? styles.short : ''}`}>
                {cell && (
                  <button
                    type="button"
                    className={styles.roleButton}
                    aria-label={`${d + 1}日の${role.name}の人数`}
                    onClick={() => onOpen(d)}
                  >
                    {cell.have}/{cell.need}
                  </button>
                )}
              </td>
            );
          })}
          {!wholeMonth && <td className={styles.sumNote}>時間帯で変わる日は幅で表示</td>}
        </tr>
      ))}
      {error !== null && (
        <tr>
          <td className={styles.error} colSpan={days.length + (wholeMonth ? 1 : 2)} role="alert">
            人数の内訳を読み込めませんでした。{error}{' '}
            <button type="button" className={styles.retry} onClick={onRetry}>
              もう一度読む
            </button>
          </td>
        </tr>
      )}
    </>
  );
});

// The grid's last footer rows: the core's staffing report, day by day, with a breakdown per day.
// Drawn again only when its own inputs change, not with every render of the grid around it.
export const StaffingRows = memo(function StaffingRows({ days, wholeMonth, showRole }: StaffingRowsProps) {
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const rules = useMonthStore((s) => s.rules);
  const patterns = useMonthStore((s) => s.patterns);
  const calendar = useMonthStore((s) => s.calendar);
  const needByDay = useMonthStore((s) => s.needByDay);
  const wishes = useMonthStore((s) => s.wishes);
  const assignments = useRosterStore((s) => s.assignments);
  const staff = useStaffStore((s) => s.staff);
  const roles = useStaffStore((s) => s.roles);
  // The report is asked for once the month's conditions, the staff and this month's roster are
  // all in: before that every piece arriving would ask for a report the next piece makes stale.
  const monthIn = useMonthStore((s) => s.loaded);
  const staffIn = useStaffStore((s) => s.loaded);
  const inputsIn = monthIn && staffIn;
  const rosterIn = useRosterStore((s) => s.loadedMonth === monthKey(year, month));

  const [report, setReport] = useState<DayStaffing[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [openDay, setOpenDay] = useState<number | null>(null);
  const [reloads, setReloads] = useState(0);
  const latest = useRef(0);

  // Within the month, the last report stays until the next one is in: emptying the rows at every
  // edit would take the role rows out of the table and put them back a moment later.
  useEffect(() => {
    if (!inputsIn || !rosterIn) return;
    const request = ++latest.current;
    setError(null);
    staffingDetail(year, month).then(
      (list) => request === latest.current && setReport(list),
      (failure: unknown) => request === latest.current && setError(errorMessage(failure)),
    );
  }, [inputsIn, rosterIn, year, month, rules, patterns, calendar, needByDay, wishes, assignments, staff, roles, reloads]);

  useEffect(() => {
    setReport([]);
    setOpenDay(null);
  }, [year, month]);

  const shownRoles = useMemo(() => (showRole ? neededRoles(report, roles) : []), [showRole, report, roles]);
  const openEntry = openDay === null ? undefined : report[openDay];
  const retry = useCallback(() => setReloads((n) => n + 1), []);

  return (
    <>
      <StaffingCells days={days} wholeMonth={wholeMonth} report={report} shownRoles={shownRoles} error={error} onOpen={setOpenDay} onRetry={retry} />
      {openEntry && <StaffingDetailDialog entry={openEntry} onClose={() => setOpenDay(null)} />}
    </>
  );
});
