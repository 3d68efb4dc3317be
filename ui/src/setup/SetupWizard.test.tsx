import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { NeedCell, Pattern, Role, Store } from '../api/types';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { useStaffStore } from '../state/staffStore';
import { fails, installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import { patternFromTexts } from './PatternRow';
import { needCellsAfterSetup, openingHours, SetupWizard } from './SetupWizard';

const roles: Role[] = [
  { id: 1, name: 'ホール', sortOrder: 1, active: true },
  { id: 2, name: 'キッチン', sortOrder: 2, active: true },
];
const early: Pattern = { id: 5, name: '早番', startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 };
const late: Pattern = { id: 6, name: '遅番', startMin: 960, endMin: 1380, breakMin: 45, sortOrder: 2 };

let fake: FakeBridge;
let store: Store;
let patterns: Pattern[];
let needs: NeedCell[];

beforeEach(() => {
  store = { name: '', openWeekdays: 127, openFrom: null, openTo: null, costLocked: false, setupStep: 0, hasPin: false };
  patterns = [early, late];
  needs = [{ roleId: 2, patternId: 5, count: 1 }, { roleId: 1, patternId: 6, count: 3 }];
  fake = installFakeBridge({
    get_store: () => store,
    save_store: ({ store: saved }) => {
      store = { ...store, ...saved };
      return null;
    },
    set_setup_step: ({ step }) => {
      store = { ...store, setupStep: step };
      return null;
    },
    list_patterns: () => patterns,
    list_coverage_groups: [],
    list_calendar: [],
    list_wishes: [],
    build_plan_input: { days: [], staff: [], patterns: [], needs: [] } as never,
    get_scheduling_rules: null as never,
    get_needs: () => needs,
    save_needs: ({ cells }) => {
      needs = cells;
      return null;
    },
    save_pattern: 7,
    pattern_in_use: 4,
    delete_pattern: null,
    list_staff: [],
    list_roles: roles,
  });
  useMonthStore.setState({ store, patterns, loaded: true, month: 1, year: 2027 });
  useStaffStore.setState({ staff: [], roles, loaded: true });
});

const next = () => fireEvent.click(screen.getByRole('button', { name: '次へ' }));
const counter = (text: string) => screen.findByText(text);

describe('what the steps save', () => {
  it('replaces the first pattern\'s counts of the typed roles and keeps the rest', () => {
    const stored = [
      { roleId: 1, patternId: 5, count: 1 },
      { roleId: 2, patternId: 5, count: 2 },
      { roleId: 1, patternId: 6, count: 3 },
    ];
    const typed = new Map([
      [1, 2],
      [2, 0],
    ]);
    expect(needCellsAfterSetup(stored, typed, [1, 2, 3], 5)).toEqual([
      { roleId: 1, patternId: 6, count: 3 },
      { roleId: 1, patternId: 5, count: 2 },
    ]);
    // A role nobody typed for keeps what it had.
    expect(needCellsAfterSetup(stored, new Map(), [1, 2], 5)).toEqual(stored);
  });

  it.each([
    ['11:00', '23:00', { openFrom: 660, openTo: 1380 }],
    ['', '', { openFrom: null, openTo: null }],
    ['23:00', '11:00', texts.check.endBeforeStart],
    ['11時', '23:00', texts.check.timeShape],
  ])('opening hours %s to %s', (from, to, expected) => {
    expect(openingHours(from, to)).toEqual(expected);
  });

  it.each([
    ['an emptied name keeps the old one', { name: ' ', start: '9:00', end: '17:00', brk: '' }, { name: '早番', startMin: 540, endMin: 1020, breakMin: 0 }],
    ['a break with a fraction', { name: 'A', start: '9:00', end: '17:00', brk: '45.5' }, texts.check.minutesShape],
    ['a negative break', { name: 'A', start: '9:00', end: '17:00', brk: '-5' }, texts.check.minutesShape],
    ['an end before the start', { name: 'A', start: '17:00', end: '9:00', brk: '0' }, texts.check.endBeforeStart],
    ['a start that is no time', { name: 'A', start: '9', end: '17:00', brk: '0' }, texts.check.timeShape],
  ])('a pattern row: %s', (_, rowTexts, expected) => {
    const result = patternFromTexts(early, rowTexts);
    if (typeof expected === 'string') expect(result).toBe(expected);
    else expect(result).toEqual({ id: 5, ...expected });
  });
});

describe('SetupWizard', () => {
  it('opens a new store at step 1 with all days open and 11:00 to 23:00, and saves Monday to Friday', async () => {
    render(<SetupWizard onDone={vi.fn()} onOpenSettings={vi.fn()} />);
    expect(screen.getByText('1 / 4')).toBeInTheDocument();
    expect(screen.getByLabelText('営業時間（から）')).toHaveValue('11:00');
    expect(screen.getByLabelText('営業時間（まで）')).toHaveValue('23:00');
    const closed = within(screen.getByRole('group', { name: 'お休みの曜日' }));
    expect(closed.queryAllByRole('button', { pressed: true })).toHaveLength(0);
    fireEvent.change(screen.getByLabelText('お店の名前'), { target: { value: ' カフェ ひだまり ' } });
    fireEvent.click(closed.getByRole('button', { name: '土' }));
    fireEvent.click(closed.getByRole('button', { name: '日' }));
    next();
    expect(await counter('2 / 4')).toBeInTheDocument();
    expect(fake.argsOf('save_store')[0]!.store).toMatchObject({ name: 'カフェ ひだまり', openWeekdays: 62, openFrom: 660, openTo: 1380 });
    expect(fake.argsOf('set_setup_step')).toEqual([{ step: 2 }]);
  });

  it('refuses an end before the start in place and saves nothing', async () => {
    render(<SetupWizard onDone={vi.fn()} onOpenSettings={vi.fn()} />);
    fireEvent.change(screen.getByLabelText('営業時間（から）'), { target: { value: '23:00' } });
    fireEvent.change(screen.getByLabelText('営業時間（まで）'), { target: { value: '11:00' } });
    next();
    expect(await screen.findByRole('alert')).toHaveTextContent(texts.check.endBeforeStart);
    expect(screen.getByText('1 / 4')).toBeInTheDocument();
    expect(fake.argsOf('save_store')).toEqual([]);
    expect(fake.argsOf('set_setup_step')).toEqual([]);
  });

  it('resumes at the stored step, prefills the counts and writes the typed ones for the first pattern', async () => {
    store = { ...store, setupStep: 3 };
    useMonthStore.setState({ store });
    render(<SetupWizard onDone={vi.fn()} onOpenSettings={vi.fn()} />);
    expect(screen.getByText('3 / 4')).toBeInTheDocument();
    const kitchen = screen.getByRole('spinbutton', { name: /キッチン/ });
    await waitFor(() => expect(kitchen).toHaveValue(1));
    fireEvent.change(screen.getByRole('spinbutton', { name: /ホール/ }), { target: { value: '2' } });
    fireEvent.change(kitchen, { target: { value: '0' } });
    next();
    expect(await counter('4 / 4')).toBeInTheDocument();
    expect(needs).toEqual([
      { roleId: 1, patternId: 6, count: 3 },
      { roleId: 1, patternId: 5, count: 2 },
    ]);
  });

  it('names the role of a count the core would refuse and sends nothing', async () => {
    store = { ...store, setupStep: 3 };
    useMonthStore.setState({ store });
    render(<SetupWizard onDone={vi.fn()} onOpenSettings={vi.fn()} />);
    await waitFor(() => expect(screen.getByRole('spinbutton', { name: /キッチン/ })).toHaveValue(1));
    fireEvent.change(screen.getByRole('spinbutton', { name: /ホール/ }), { target: { value: '1.5' } });
    next();
    expect(await screen.findByText(texts.check.wholeWithin('ホールの人数'))).toBeInTheDocument();
    expect(screen.getByText('3 / 4')).toBeInTheDocument();
    expect(fake.argsOf('save_needs')).toEqual([]);
  });

  it('keeps the last pattern and asks before deleting one in use', async () => {
    store = { ...store, setupStep: 2 };
    useMonthStore.setState({ store, patterns: [early] });
    const { rerender } = render(<SetupWizard onDone={vi.fn()} onOpenSettings={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: '早番を消す' }));
    expect(screen.getByRole('alert')).toHaveTextContent(texts.setupExit.patternLastKeep);

    useMonthStore.setState({ patterns: [early, late] });
    rerender(<SetupWizard onDone={vi.fn()} onOpenSettings={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: '遅番を消す' }));
    const question = await screen.findByRole('dialog');
    expect(question).toHaveTextContent('・入っている勤務 4件 は「いつもと違う時間」に変わります');
    fireEvent.click(within(question).getByRole('button', { name: '消す' }));
    await waitFor(() => expect(fake.argsOf('delete_pattern')).toEqual([{ id: 6 }]));
  });

  it('saves a pattern row when a box is left, and shows a bad time under the row', async () => {
    store = { ...store, setupStep: 2 };
    useMonthStore.setState({ store });
    render(<SetupWizard onDone={vi.fn()} onOpenSettings={vi.fn()} />);
    const end = screen.getByLabelText('早番のおわり');
    fireEvent.change(end, { target: { value: '8:00' } });
    fireEvent.blur(end);
    expect(screen.getByRole('alert')).toHaveTextContent(texts.check.endBeforeStart);
    expect(fake.argsOf('save_pattern')).toEqual([]);
    fireEvent.change(end, { target: { value: '18:00' } });
    fireEvent.blur(end);
    await waitFor(() => expect(fake.argsOf('save_pattern')).toEqual([{ pattern: { id: 5, name: '早番', startMin: 540, endMin: 1080, breakMin: 45 } }]));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows the core\'s refusal of a pattern row under the row', async () => {
    store = { ...store, setupStep: 2 };
    useMonthStore.setState({ store });
    fake.set('save_pattern', fails('名前を入れてください'));
    render(<SetupWizard onDone={vi.fn()} onOpenSettings={vi.fn()} />);
    const name = screen.getByLabelText('早番の名前');
    // A line break pasted from a word processor arrives as U+000B, which the core refuses.
    fireEvent.change(name, { target: { value: '早\u000B番' } });
    fireEvent.blur(name);
    expect(await screen.findByRole('alert')).toHaveTextContent('名前を入れてください');
  });

  it('ends at the ready step with step 9 stored, making now or later', async () => {
    store = { ...store, name: 'カフェ ひだまり', setupStep: 5 };
    useMonthStore.setState({ store });
    const onDone = vi.fn();
    render(<SetupWizard onDone={onDone} onOpenSettings={vi.fn()} />);
    expect(screen.getByText('お店: カフェ ひだまり ／ 勤務パターン: 2種類 ／ スタッフ: 0人')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'あとで作る' }));
    await waitFor(() => expect(onDone).toHaveBeenCalledWith(false));
    fireEvent.click(screen.getByRole('button', { name: '1月のシフトを作る' }));
    await waitFor(() => expect(onDone).toHaveBeenLastCalledWith(true));
    expect(fake.argsOf('set_setup_step')).toEqual([{ step: 9 }, { step: 9 }]);

    // A failed store of the step keeps the manager on the ready step.
    fake.set('set_setup_step', fails('database is locked'));
    fireEvent.click(screen.getByRole('button', { name: 'あとで作る' }));
    await waitFor(() => expect(fake.argsOf('set_setup_step')).toHaveLength(3));
    expect(onDone).toHaveBeenCalledTimes(2);
  });

  it('adds staff through the staff form and lists them with their roles', async () => {
    store = { ...store, setupStep: 4 };
    useMonthStore.setState({ store });
    let staff: unknown[] = [];
    fake.set('save_staff', ({ input }) => {
      staff = [{ ...input, id: 1, sortOrder: 1 }];
      return 1;
    });
    fake.set('list_staff', () => staff as never);
    render(<SetupWizard onDone={vi.fn()} onOpenSettings={vi.fn()} />);
    expect(screen.getByText('まだ誰も追加していません')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: '＋ スタッフを追加する' }));
    fireEvent.change(screen.getByLabelText('名前'), { target: { value: '山田 花子' } });
    fireEvent.click(screen.getByLabelText('ホール'));
    fireEvent.click(screen.getByLabelText('キッチン'));
    fireEvent.click(screen.getByRole('button', { name: '追加する' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(screen.getByRole('listitem')).toHaveTextContent('山田 花子さんホール・キッチン');
  });
});
