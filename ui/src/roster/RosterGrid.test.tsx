import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Assignment, DayStaffing, Pattern, Staff, Store } from '../api/types';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { cellKey, monthKey, useRosterStore } from '../state/rosterStore';
import { blankStaffInput, useStaffStore } from '../state/staffStore';
import { fails, installFakeBridge, type FakeBridge, type FakeTable } from '../test/fakeBridge';
import { RosterGrid } from './RosterGrid';

// February 2027: 28 days, the 1st a Monday. The store is closed on Sundays.
const store: Store = { name: '本店', openWeekdays: 0b1111110, openFrom: 540, openTo: 1320, costLocked: false, setupStep: 9, hasPin: false };
const early: Pattern = { id: 1, name: '早番', startMin: 540, endMin: 1080, breakMin: 60, sortOrder: 0 };
const person = (id: number, name: string, extra: Partial<Staff> = {}): Staff => ({
  ...blankStaffInput,
  id,
  name,
  sortOrder: id,
  ...extra,
});
const duty = (staffId: number, day: number, extra: Partial<Assignment> = {}): Assignment => ({
  staffId,
  date: `2027-02-${String(day).padStart(2, '0')}`,
  kind: 'pattern',
  patternId: 1,
  fromMin: null,
  toMin: null,
  breakMin: null,
  ...extra,
});

const report = (missingOn: Record<number, number> = {}): DayStaffing[] =>
  Array.from({ length: 28 }, (_, d) => ({
    day: d,
    date: `2027-02-${String(d + 1).padStart(2, '0')}`,
    timed: false,
    need: 2,
    assigned: 0,
    missing: missingOn[d] ?? 0,
    rows:
      d === 0
        ? [{ startMin: 540, endMin: 1080, patternId: 1, need: 2, have: 1, missing: 1, roles: [{ roleId: 5, need: 2, have: 1, staffIds: [10] }] }]
        : [],
    openingHours: null,
    profileName: null,
  }));

let bridge: FakeBridge;

function seed(assignments: Assignment[]) {
  useMonthStore.setState({
    year: 2027,
    month: 2,
    store,
    rules: null,
    patterns: [early],
    calendar: [],
    wishes: [],
    needByDay: Array.from({ length: 28 }, () => 2),
    loaded: true,
  });
  useStaffStore.setState({
    loaded: true,
    staff: [person(10, '佐藤', { roleIds: [5, 99, 6] }), person(11, '鈴木'), person(12, '退職者', { status: 'retired' })],
    roles: [
      { id: 5, name: 'ホール', sortOrder: 0, active: true },
      { id: 6, name: 'キッチン', sortOrder: 1, active: true },
    ],
  });
  useRosterStore.setState({
    view: 'normal',
    showRole: true,
    assignments: new Map(assignments.map((a) => [cellKey(a.staffId, a.date), a])),
    loadedMonth: monthKey(2027, 2),
    concerns: [],
    undoStack: [],
    highlight: null,
  });
}

const cell = (staffId: number, day: number) => document.querySelector<HTMLElement>(`[data-cell="${staffId}-${day}"]`)!;

const answers = (): FakeTable => ({
  staffing_detail: report({ 0: 1 }),
  day_summary: [1, 2],
  set_assignment: null,
  clear_assignment: null,
  diagnose_current: [],
  legal_report: { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false },
});

// The core's answer to a write comes 300 ms late, as from a busy program.
const slowWrites = { delay: (name: string) => (name === 'set_assignment' ? 300 : 0) };

beforeEach(() => {
  bridge = installFakeBridge(answers());
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('RosterGrid', () => {
  it('shows active staff with roles, closed days, totals and the count rows', async () => {
    seed([duty(10, 1), duty(10, 2, { kind: 'custom', patternId: null, fromMin: 1320, toMin: 1560, breakMin: 60 }), duty(11, 1), duty(12, 1)]);
    render(<RosterGrid />);
    expect(screen.getByRole('columnheader', { name: '名前（2人）' })).toBeInTheDocument();
    const sato = screen.getByRole('row', { name: /佐藤さん/ });
    expect(within(sato).getByText('ホール・キッチン')).toBeInTheDocument();
    expect(within(sato).getByText('2日 11時間')).toBeInTheDocument();
    expect(within(sato).getByText('最大2日続けて')).toBeInTheDocument();
    expect(cell(10, 1)).toHaveTextContent('★');
    expect(cell(10, 1)).toHaveAttribute('title', '22:00〜翌2:00');
    // The 7th is a Sunday.
    expect(cell(11, 6)).toHaveTextContent('-');
    expect(screen.queryByText('退職者さん')).not.toBeInTheDocument();

    const working = screen.getByRole('row', { name: /出る人数/ });
    const cells = within(working).getAllByRole('cell');
    expect(cells.slice(0, 7).map((c) => c.textContent)).toEqual(['2', '1', '0', '0', '0', '0', '-']);
    expect(cells[1]).toHaveClass('short');
    expect(cells[0]).not.toHaveClass('short');
    expect(cells.at(-1)).toHaveTextContent('3人');
    // 24 open days of 2 people.
    expect(within(screen.getByRole('row', { name: /必要な人数/ })).getAllByRole('cell').at(-1)).toHaveTextContent('48人');

    expect(document.documentElement.dataset.view).toBe('normal');
    expect(document.documentElement.dataset.role).toBe('on');
    await screen.findByRole('button', { name: '1日の時間と役割の内訳' });
  });

  it('draws the table, rows and count rows at once, only when the staff, the month\'s conditions and the first roster are in', () => {
    seed([duty(10, 1)]);
    const { staff } = useStaffStore.getState();
    useStaffStore.setState({ staff: [], loaded: false });
    useMonthStore.setState({ store: null, loaded: false });
    useRosterStore.setState({ loadedMonth: null, assignments: new Map() });
    render(<RosterGrid />);
    // Nothing of the table yet: a head and count rows drawn now would be pushed down by the rows.
    const nothingYet = () => {
      expect(screen.queryByRole('table')).not.toBeInTheDocument();
      expect(screen.queryByRole('row', { name: /出る人数/ })).not.toBeInTheDocument();
    };
    nothingYet();
    act(() => useMonthStore.setState({ store, loaded: true }));
    nothingYet();
    act(() => useRosterStore.setState({ loadedMonth: monthKey(2027, 2), assignments: new Map([[cellKey(10, '2027-02-01'), duty(10, 1)]]) }));
    nothingYet();
    act(() => useStaffStore.setState({ staff, loaded: true }));
    expect(cell(10, 0)).toHaveTextContent('早');
    expect(screen.getByRole('columnheader', { name: '名前（2人）' })).toBeInTheDocument();

    // Another month's rows are there at once, before its roster is.
    act(() => useMonthStore.setState({ month: 3 }));
    expect(screen.getByRole('row', { name: /佐藤さん/ })).toBeInTheDocument();
    expect(cell(10, 30)).toHaveTextContent('');
  });

  // What the grid shows of a month whose duties could not be read: the first month of the run,
  // or one moved to after another month was shown.
  it.each<[string, string | null]>([
    ['the first month', null],
    ['a month moved to', monthKey(2027, 1)],
  ])("says so when the duties of %s cannot be read, counts none of them, and reads them again on request", async (_case, shownBefore) => {
    seed([]);
    useRosterStore.setState({ loadedMonth: shownBefore, assignments: new Map(shownBefore ? [[cellKey(10, '2027-01-05'), duty(10, 5)]] : []) });
    bridge.set('list_assignments', fails('database is locked'));
    render(<RosterGrid />);
    await act(() => useRosterStore.getState().loadMonth(2027, 2).catch(() => undefined));

    expect(await screen.findByRole('alert')).toHaveTextContent(`2月のシフト表を読み込めませんでした。${texts.err.busy} もう一度読む`);
    expect(screen.getByRole('columnheader', { name: '名前' })).toBeInTheDocument();
    expect(screen.queryByRole('row', { name: /佐藤さん/ })).not.toBeInTheDocument();
    const working = within(screen.getByRole('row', { name: /出る人数/ })).getAllByRole('cell');
    // The 7th is a Sunday, closed whatever the roster says; the other days and the total are blank.
    expect(working.slice(0, 8).map((c) => c.textContent)).toEqual(['', '', '', '', '', '', '-', '']);
    expect(working.at(-1)).toHaveTextContent(/^$/);
    expect(working.filter((c) => c.classList.contains('short'))).toEqual([]);
    expect(bridge.argsOf('staffing_detail')).toEqual([]);

    bridge.set('list_assignments', [duty(10, 1)]);
    await userEvent.click(screen.getByRole('button', { name: 'もう一度読む' }));
    await waitFor(() => expect(cell(10, 0)).toHaveTextContent('早'));
    expect(screen.queryByText(/シフト表を読み込めませんでした/)).not.toBeInTheDocument();
    expect(screen.getByRole('columnheader', { name: '名前（2人）' })).toBeInTheDocument();
    expect(within(screen.getByRole('row', { name: /出る人数/ })).getAllByRole('cell').at(-1)).toHaveTextContent('1人');
  });

  it('opens nothing on a closed day and the popover on an open one', async () => {
    seed([]);
    render(<RosterGrid />);
    await userEvent.click(cell(11, 6));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    await userEvent.click(cell(11, 7));
    expect(screen.getByRole('dialog', { name: '鈴木さん\u30002月8日（月）' })).toBeInTheDocument();
    expect(cell(11, 7)).toHaveClass('openCell');
    fireEvent.scroll(screen.getByTestId('roster-grid'));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it('shows the picked duty and the day count at once, before the core has answered the write', async () => {
    bridge = installFakeBridge(answers(), 'window', slowWrites);
    seed([duty(10, 1), duty(11, 1)]);
    render(<RosterGrid />);
    const working = screen.getByRole('row', { name: /出る人数/ });
    expect(within(working).getAllByRole('cell')[0]).toHaveTextContent('2');
    await userEvent.click(cell(10, 0));
    await userEvent.click(screen.getByRole('button', { name: '休みにする' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(cell(10, 0)).toHaveTextContent('休');
    expect(within(working).getAllByRole('cell')[0]).toHaveTextContent('1');
    // Still on its way: what is stored, and what the reports follow, is the duty before.
    expect(useRosterStore.getState().assignments.get(cellKey(10, '2027-02-01'))?.kind).toBe('pattern');
    expect(bridge.argsOf('set_assignment')).toEqual([
      { assignment: { ...duty(10, 1), kind: 'rest', patternId: null, overMustRest: false } },
    ]);
    await waitFor(() => expect(useRosterStore.getState().assignments.get(cellKey(10, '2027-02-01'))?.kind).toBe('rest'));
    expect(useRosterStore.getState().shown).toBeNull();
    expect(cell(10, 0)).toHaveTextContent('休');
  });

  it('replaces a person with rest for them and the duty for the other, as one change', async () => {
    seed([duty(10, 1)]);
    bridge.set('replacement_candidates', [
      { staffId: 11, available: true, canRole: true, timeOk: true, now: 'none', nowPatternId: null, wish: null, runIfPlaced: 1, maxConsecutive: 6 },
    ]);
    render(<RosterGrid />);
    await userEvent.click(cell(10, 0));
    await userEvent.click(screen.getByRole('button', { name: 'この人を別の人に替える' }));
    await userEvent.click(await screen.findByRole('button', { name: /鈴木さん/ }));
    await userEvent.click(screen.getByRole('button', { name: 'この人にする' }));
    await waitFor(() => expect(cell(11, 0)).toHaveTextContent('早'));
    expect(cell(10, 0)).toHaveTextContent('休');
    // The cells show the change before its writes land: the change is done once it can be undone.
    await waitFor(() => expect(useRosterStore.getState().undoStack).toHaveLength(1));
    expect(bridge.argsOf('set_assignment').map((a) => [a.assignment.staffId, a.assignment.kind])).toEqual([
      [10, 'rest'],
      [11, 'pattern'],
    ]);
  });

  it('shows a refused write in the failure box and puts the cell back as stored', async () => {
    bridge = installFakeBridge({ ...answers(), set_assignment: fails('database is locked') }, 'window', slowWrites);
    seed([duty(10, 1)]);
    render(<RosterGrid />);
    await userEvent.click(cell(10, 0));
    await userEvent.click(screen.getByRole('button', { name: '休みにする' }));
    expect(cell(10, 0)).toHaveTextContent('休');
    expect(await screen.findByRole('alert')).toHaveTextContent(texts.err.busy);
    expect(cell(10, 0)).toHaveTextContent('早');
    expect(useRosterStore.getState().shown).toBeNull();
  });

  it('flags short days in the staffing rows, shows role rows while roles are shown, and opens the breakdown', async () => {
    seed([duty(10, 1)]);
    render(<RosterGrid />);
    const short = await screen.findByRole('button', { name: '1日の時間と役割の内訳' });
    expect(short).toHaveTextContent('不足1');
    expect(screen.getByRole('button', { name: '2日の時間と役割の内訳' })).toHaveTextContent('内訳');
    expect(screen.getByRole('button', { name: '1日のホールの人数' })).toHaveTextContent('1/2');
    expect(screen.queryByRole('button', { name: '1日のキッチンの人数' })).not.toBeInTheDocument();

    await userEvent.click(short);
    const dialog = screen.getByRole('dialog', { name: '2027-02-01の人数の内訳' });
    expect(dialog).toHaveTextContent('9:00〜18:00早番');
    expect(dialog).toHaveTextContent('あと1人の配置が必要');
    expect(dialog).toHaveTextContent('ホール 1／2人佐藤');
    expect(within(dialog).getByRole('button', { name: '閉じる' })).toHaveFocus();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();

    act(() => useRosterStore.getState().toggleRole());
    expect(screen.queryByRole('button', { name: '1日のホールの人数' })).not.toBeInTheDocument();
    expect(document.documentElement.dataset.role).toBe('off');
  });

  it('keeps the staffing rows while the report of an edited month is read again, and empties them for another month', async () => {
    seed([duty(10, 1)]);
    render(<RosterGrid />);
    expect(await screen.findByRole('button', { name: '1日の時間と役割の内訳' })).toHaveTextContent('不足1');
    bridge.set('staffing_detail', report({ 0: 2 }));
    act(() => useRosterStore.setState({ assignments: new Map() }));
    // Still the last report, role row included, until the new one is in.
    expect(screen.getByRole('button', { name: '1日の時間と役割の内訳' })).toHaveTextContent('不足1');
    expect(screen.getByRole('button', { name: '1日のホールの人数' })).toBeInTheDocument();
    await waitFor(() => expect(screen.getByRole('button', { name: '1日の時間と役割の内訳' })).toHaveTextContent('不足2'));

    act(() => useMonthStore.setState({ month: 3 }));
    expect(screen.queryByRole('button', { name: '1日の時間と役割の内訳' })).not.toBeInTheDocument();
    act(() => useRosterStore.setState({ loadedMonth: monthKey(2027, 3) }));
    expect(await screen.findByRole('button', { name: '1日の時間と役割の内訳' })).toHaveTextContent('不足2');
  });

  it('draws the staffing rows again when their report changes, not when an edit changes the roster', async () => {
    seed([duty(10, 1)]);
    // Only a role cell being drawn reads whether its day is judged by time bands: counting those
    // reads counts the drawings, with no module of the page replaced.
    let reads = 0;
    const counted = (days: DayStaffing[]) =>
      days.map((day) =>
        Object.defineProperty({ ...day }, 'timed', {
          enumerable: true,
          get: () => {
            reads += 1;
            return day.timed;
          },
        }),
      );
    bridge.set('staffing_detail', counted(report()));
    render(<RosterGrid />);
    expect(await screen.findByRole('button', { name: '1日のホールの人数' })).toHaveTextContent('1/2');
    const drawn = reads;
    let answer: (value: DayStaffing[]) => void = () => undefined;
    // The report about the edit stays on its way until the test answers it.
    bridge.set('staffing_detail', (() => new Promise<DayStaffing[]>((resolve) => (answer = resolve))) as never);
    const asked = bridge.argsOf('staffing_detail').length;
    act(() => useRosterStore.setState({ assignments: new Map([[cellKey(10, '2027-02-02'), duty(10, 2)]]) }));
    expect(cell(10, 1)).toHaveTextContent('早');
    expect(reads).toBe(drawn);
    // Answered once the report about the edit has gone out, not before.
    await waitFor(() => expect(bridge.argsOf('staffing_detail').length).toBeGreaterThan(asked));
    await act(async () => answer(counted(report({ 0: 1, 1: 1 }))));
    await waitFor(() => expect(screen.getByRole('button', { name: '2日の時間と役割の内訳' })).toHaveTextContent('不足1'));
    expect(reads).toBeGreaterThan(drawn);
  });

  it('offers to read the staffing report again when it fails', async () => {
    seed([]);
    bridge.set('staffing_detail', fails('database is locked'));
    render(<RosterGrid />);
    expect(await screen.findByRole('alert')).toHaveTextContent(`人数の内訳を読み込めませんでした。${texts.err.busy}`);
    bridge.set('staffing_detail', report());
    await userEvent.click(screen.getByRole('button', { name: 'もう一度読む' }));
    await screen.findByRole('button', { name: '1日の時間と役割の内訳' });
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });

  it('drops the totals column in the whole-month view', () => {
    seed([duty(10, 1)]);
    useRosterStore.setState({ view: 'whole-month' });
    render(<RosterGrid />);
    expect(document.documentElement.dataset.view).toBe('whole-month');
    expect(screen.queryByText('今月')).not.toBeInTheDocument();
    expect(screen.queryByText('最大1日続けて')).not.toBeInTheDocument();
    expect(document.documentElement.style.getPropertyValue('--cell-w')).toBe('30px');
    act(() => useRosterStore.getState().setView('normal'));
    expect(document.documentElement.style.getPropertyValue('--cell-w')).toBe('');
  });

  it('brings a highlighted cell into view, flashes it and lets go after 2.6 s', () => {
    vi.useFakeTimers();
    const scrolled = vi.fn();
    Element.prototype.scrollIntoView = scrolled;
    seed([]);
    render(<RosterGrid />);
    act(() => useRosterStore.getState().setHighlight({ staffId: 11, dayIndex: 20 }));
    expect(scrolled).toHaveBeenCalledWith({ block: 'center', inline: 'center', behavior: 'smooth' });
    expect(cell(11, 20)).toHaveClass('flash');
    act(() => vi.advanceTimersByTime(2600));
    expect(useRosterStore.getState().highlight).toBeNull();
    expect(cell(11, 20)).not.toHaveClass('flash');
  });
});
