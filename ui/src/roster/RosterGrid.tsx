import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
  type MouseEvent,
  type RefObject,
} from 'react';
import type { Id, Staff } from '../api/types';
import { daysInMonth, isoDate, weekdayOf, weekdayName } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { conditionsInOf, useMonthStore } from '../state/monthStore';
import { loadFailureOf, monthKey, shownAssignments, useRosterStore, type CellDuty } from '../state/rosterStore';
import { onRoster, useStaffStore } from '../state/staffStore';
import { CellPopover, type CellTarget } from './CellPopover';
import {
  LONG_RUN,
  cellView,
  patternMapOf,
  personTotals,
  sliceRows,
  wholeMonthCellWidth,
  workingCounts,
  popoverAnchor,
  type PatternMap,
  type RowSlice,
} from './gridModel';
import styles from './RosterGrid.module.css';
import { StaffingRows } from './StaffingRows';

const FAILURE_MS = 3200;
const FLASH_MS = 2600;
const flashClass = styles.flash ?? 'flash';

const looks = ['closed', 'rest', 'custom', 'p1', 'p2', 'p3', 'must', 'prefer', 'time', 'empty'] as const;
// Every cell's class list, built once: a month has some two thousand cells.
const cellClass = Object.fromEntries(looks.map((look) => [look, `${styles.cell} ${styles[look]}`])) as Record<string, string>;
const openCellClass = Object.fromEntries(looks.map((look) => [look, `${cellClass[look]} ${styles.openCell}`])) as Record<string, string>;

interface RowProps {
  member: Staff;
  roleText: string;
  slice: RowSlice;
  open: readonly boolean[];
  patterns: PatternMap;
  openDay: number | null;
  wholeMonth: boolean;
}

// One person's line. It is drawn again only when something of its own changed: its cells, its
// open cell, the month's open days, the patterns or the view.
const GridRow = memo(function GridRow({ member, roleText, slice, open, patterns, openDay, wholeMonth }: RowProps) {
  const totals = personTotals(slice.assignments, patterns);
  const longRun = totals.longestRun >= LONG_RUN;
  return (
    <tr>
      <th scope="row" className={styles.name}>
        <span className={styles.person}>{texts.format.person(member.name)}</span>
        {roleText !== '' && <span className={styles.roles}>{roleText}</span>}
      </th>
      {open.map((isOpen, d) => {
        const view = cellView(isOpen, slice.assignments[d], slice.wishes[d], patterns);
        return (
          <td
            key={d}
            className={(openDay === d ? openCellClass : cellClass)[view.look]}
            data-cell={`${member.id}-${d}`}
            data-closed={isOpen ? undefined : ''}
            title={view.title}
          >
            {view.text}
          </td>
        );
      })}
      {!wholeMonth && (
        <td className={styles.sum}>
          <span>
            {texts.table.days(totals.days)} {texts.table.hours(totals.hours)}
          </span>
          <span className={longRun ? styles.longRun : styles.run}>
            {longRun ? `⚠ ${texts.table.longRun(totals.longestRun)}` : texts.table.maxRun(totals.longestRun)}
          </span>
        </td>
      )}
    </tr>
  );
});

interface CountRowsProps {
  days: readonly number[];
  open: readonly boolean[];
  // Null until the month's duties are in: a count of duties not read is not a count of nobody.
  counts: readonly number[] | null;
  needs: readonly number[];
  wholeMonth: boolean;
}

const sumOf = (list: readonly number[]) => list.reduce((a, b) => a + b, 0);

// The two count rows under the grid. Opening or closing the popover draws the grid again; these
// rows only when a count, a need or the view changed.
const CountRows = memo(function CountRows({ days, open, counts, needs, wholeMonth }: CountRowsProps) {
  return (
    <>
      <tr className={styles.countUpper}>
        <th scope="row" className={styles.footName}>
          {texts.table.outCount}
        </th>
        {days.map((d) => (
          <td key={d} className={`${styles.count} ${counts && open[d] && (counts[d] ?? 0) < (needs[d] ?? 0) ? styles.short : ''}`}>
            {open[d] ? counts?.[d] : texts.cell.closed}
          </td>
        ))}
        {!wholeMonth && <td className={styles.footSum}>{counts && texts.table.peopleUnit(sumOf(counts))}</td>}
      </tr>
      <tr className={styles.countLower}>
        <th scope="row" className={styles.footName}>
          {texts.table.needCount}
        </th>
        {days.map((d) => (
          <td key={d} className={styles.count}>
            {open[d] ? needs[d] : texts.cell.closed}
          </td>
        ))}
        {!wholeMonth && <td className={styles.footSum}>{texts.table.peopleUnit(sumOf(needs))}</td>}
      </tr>
    </>
  );
});

function useFailure() {
  const [failure, setFailure] = useState<{ text: string; at: number } | null>(null);
  useEffect(() => {
    if (!failure) return undefined;
    const timer = window.setTimeout(() => setFailure(null), FAILURE_MS);
    return () => window.clearTimeout(timer);
  }, [failure]);
  const show = useCallback((error: unknown) => setFailure({ text: errorMessage(error), at: Date.now() }), []);
  return [failure?.text ?? null, show] as const;
}

// Keeps the document's view attributes and, in the whole-month view, the day width in step with
// the scrolling area.
function useViewAttributes(area: RefObject<HTMLDivElement | null>, wholeMonth: boolean, showRole: boolean, days: number) {
  useLayoutEffect(() => {
    const root = document.documentElement;
    root.dataset.view = wholeMonth ? 'whole-month' : 'normal';
    root.dataset.role = showRole ? 'on' : 'off';
    if (!wholeMonth) {
      root.style.removeProperty('--cell-w');
      return undefined;
    }
    const element = area.current;
    if (!element) return undefined;
    const fit = () => {
      const name = Number.parseFloat(getComputedStyle(root).getPropertyValue('--name-w'));
      const width = wholeMonthCellWidth(element.clientWidth, Number.isFinite(name) ? name : 130, days);
      root.style.setProperty('--cell-w', `${width}px`);
    };
    fit();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(fit);
    observer.observe(element);
    return () => observer.disconnect();
  }, [area, wholeMonth, showRole, days]);
}

// Nothing the root passes: it draws again only when the stores it reads change.
export const RosterGrid = memo(function RosterGrid() {
  const staff = useStaffStore((s) => s.staff);
  const roles = useStaffStore((s) => s.roles);
  const view = useRosterStore((s) => s.view);
  const showRole = useRosterStore((s) => s.showRole);
  // The edits still on their way show at once; the counts under the grid follow the cells.
  const assignments = useRosterStore(shownAssignments);
  const highlight = useRosterStore((s) => s.highlight);
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const patterns = useMonthStore((s) => s.patterns);
  const calendar = useMonthStore((s) => s.calendar);
  const wishes = useMonthStore((s) => s.wishes);
  const store = useMonthStore((s) => s.store);
  const rules = useMonthStore((s) => s.rules);
  const needByDay = useMonthStore((s) => s.needByDay);
  // The staff often arrive before the month's calendar, patterns and rules, and those a moment
  // before the first roster: rows drawn before all of them are in would all be drawn again a
  // moment later, each of their two thousand cells with another look. Once a roster has come in,
  // a new month's rows follow its pieces as they arrive.
  const staffIn = useStaffStore((s) => s.loaded);
  const conditionsIn = useMonthStore(conditionsInOf);
  const rosterIn = useRosterStore((s) => s.loadedMonth !== null);
  const rosterOfMonthIn = useRosterStore((s) => s.loadedMonth === monthKey(year, month));
  const loadFailure = useRosterStore((s) => loadFailureOf(s, year, month));
  const rowsShown = staffIn && conditionsIn && rosterIn && loadFailure === null;
  // The table comes whole, with its rows: a head and count rows drawn before them were pushed
  // down by the rows, and by a banner over the grid that comes with the month, as the page filled.
  const tableShown = rowsShown || loadFailure !== null;

  const area = useRef<HTMLDivElement>(null);
  const [target, setTarget] = useState<CellTarget | null>(null);
  const [failure, showFailure] = useFailure();
  const wholeMonth = view === 'whole-month';
  const days = daysInMonth(year, month);

  useViewAttributes(area, wholeMonth, showRole, days);

  const dayIndices = useMemo(() => Array.from({ length: days }, (_, d) => d), [days]);
  const dates = useMemo(() => dayIndices.map((d) => isoDate(year, month, d + 1)), [dayIndices, year, month]);
  // The open flags read the calendar, the store and the rules: worked out once per change of those.
  const open = useMemo(
    () => dayIndices.map((d) => useMonthStore.getState().isOpen(d)),
    [dayIndices, year, month, calendar, store, rules],
  );
  const needs = useMemo(() => dayIndices.map((d) => (open[d] ? (needByDay[d] ?? 0) : 0)), [dayIndices, open, needByDay]);
  const active = useMemo(() => onRoster(staff), [staff]);
  const patternMap = useMemo(() => patternMapOf(patterns), [patterns]);
  const roleNames = useMemo(() => {
    const byId = new Map(roles.map((r) => [r.id, r.name]));
    return new Map(
      active.map((s) => [
        s.id,
        s.roleIds
          .map((id) => byId.get(id))
          .filter((name): name is string => name !== undefined)
          .join('・'),
      ]),
    );
  }, [roles, active]);

  const lastSlices = useRef<Map<Id, RowSlice> | undefined>(undefined);
  const slices = useMemo(() => {
    const next = sliceRows(
      active.map((s) => s.id),
      dates,
      assignments,
      wishes,
      lastSlices.current,
    );
    lastSlices.current = next;
    return next;
  }, [active, dates, assignments, wishes]);

  const counts = useMemo(
    () => (rosterOfMonthIn ? workingCounts([...slices.values()].map((s) => s.assignments), open) : null),
    [rosterOfMonthIn, slices, open],
  );
  const retryLoad = useCallback(() => {
    // A failure again shows in the same place.
    useRosterStore.getState().loadMonth(year, month).catch(() => undefined);
  }, [year, month]);

  const closePopover = useCallback(() => setTarget(null), []);

  const onCellClick = useCallback(
    (event: MouseEvent<HTMLTableSectionElement>) => {
      const cell = (event.target as HTMLElement).closest<HTMLElement>('[data-cell]');
      if (!cell || cell.dataset.closed !== undefined) return;
      const [staffText, dayText] = (cell.dataset.cell ?? '').split('-');
      const staffId = Number(staffText);
      const dayIndex = Number(dayText);
      const member = active.find((s) => s.id === staffId);
      if (!member) return;
      const at = popoverAnchor(cell.getBoundingClientRect(), { width: window.innerWidth, height: window.innerHeight });
      const duty = useRosterStore.getState().dutyOf(staffId, isoDate(year, month, dayIndex + 1));
      setTarget({ staffId, dayIndex, staffName: member.name, duty, ...at });
    },
    [active, year, month],
  );

  const onPick = useCallback(
    (duty: CellDuty, overMustRest = false) => {
      if (!target) return;
      useRosterStore
        .getState()
        .changeDuty(year, month, target.staffId, isoDate(year, month, target.dayIndex + 1), duty, overMustRest)
        .catch(showFailure);
      setTarget(null);
    },
    [target, year, month, showFailure],
  );

  const onReplace = useCallback(
    (fromId: Id, toId: Id, duty: CellDuty) => {
      if (!target) return;
      setTarget(null);
      const date = isoDate(year, month, target.dayIndex + 1);
      useRosterStore
        .getState()
        .changeMany(year, month, [
          { staffId: fromId, date, duty: { kind: 'rest' } },
          { staffId: toId, date, duty },
        ])
        .catch(showFailure);
    },
    [target, year, month, showFailure],
  );

  // The concerns dialog points at a cell: bring it to the middle, flash it, then let go.
  useEffect(() => {
    if (!highlight) return undefined;
    const cell = area.current?.querySelector<HTMLElement>(`[data-cell="${highlight.staffId}-${highlight.dayIndex}"]`);
    if (cell) {
      cell.scrollIntoView({ block: 'center', inline: 'center', behavior: 'smooth' });
      cell.classList.remove(flashClass);
      // Restarts the animation when the same cell is pointed at twice.
      void cell.offsetWidth;
      cell.classList.add(flashClass);
    }
    const timer = window.setTimeout(() => {
      cell?.classList.remove(flashClass);
      useRosterStore.getState().setHighlight(null);
    }, FLASH_MS);
    return () => window.clearTimeout(timer);
  }, [highlight]);

  const header = useMemo(
    () => (
      <tr>
        <th scope="col" className={`${styles.corner} ${styles.head}`}>
          {texts.table.name}
          {rowsShown && `（${texts.table.peopleUnit(active.length)}）`}
        </th>
        {dayIndices.map((d) => {
          const weekday = weekdayOf(year, month, d + 1);
          const tone = weekday === 6 ? styles.sat : weekday === 0 ? styles.sun : undefined;
          return (
            <th key={d} scope="col" className={[styles.head, styles.dayHead, tone].filter(Boolean).join(' ')}>
              <span className={styles.dayNumber}>{d + 1}</span>
              <span className={styles.weekday}>{weekdayName(year, month, d)}</span>
            </th>
          );
        })}
        {!wholeMonth && <th scope="col" className={`${styles.sumHead} ${styles.head}`}>{texts.table.thisMonth}</th>}
      </tr>
    ),
    [rowsShown, active.length, dayIndices, year, month, wholeMonth],
  );

  return (
    <div className={styles.grid}>
      <div className={styles.area} ref={area} onScroll={closePopover} data-testid="roster-grid">
        {tableShown && (
          <table className={styles.table} style={{ '--days': days } as CSSProperties}>
            <colgroup>
              <col className={styles.nameCol} />
              {dayIndices.map((d) => (
                <col key={d} className={styles.dayCol} />
              ))}
              {!wholeMonth && <col className={styles.sumCol} />}
            </colgroup>
            <thead className={styles.headRow}>{header}</thead>
            <tbody onClick={onCellClick}>
              {loadFailure !== null && (
                <tr>
                  <td className={styles.loadFailed} colSpan={days + (wholeMonth ? 1 : 2)}>
                    <div className={styles.loadFailedText} role="alert">
                      {texts.table.loadFailed(month)}
                      {loadFailure}{' '}
                      <button type="button" className={styles.retry} onClick={retryLoad}>
                        {texts.loadFailed.retry}
                      </button>
                    </div>
                  </td>
                </tr>
              )}
              {rowsShown &&
                active.map((member) => (
                  <GridRow
                    key={member.id}
                    member={member}
                    roleText={showRole ? (roleNames.get(member.id) ?? '') : ''}
                    slice={slices.get(member.id)!}
                    open={open}
                    patterns={patternMap}
                    openDay={target?.staffId === member.id ? target.dayIndex : null}
                    wholeMonth={wholeMonth}
                  />
                ))}
            </tbody>
            <tfoot>
              <CountRows days={dayIndices} open={open} counts={counts} needs={needs} wholeMonth={wholeMonth} />
              <StaffingRows days={dayIndices} wholeMonth={wholeMonth} showRole={showRole} />
            </tfoot>
          </table>
        )}
      </div>
      {target && (
        <CellPopover
          key={`${target.staffId}-${target.dayIndex}`}
          target={target}
          onPick={onPick}
          onReplace={onReplace}
          onClose={closePopover}
        />
      )}
      {failure && (
        <div className={styles.failure} role="alert">
          {failure}
        </div>
      )}
    </div>
  );
});
