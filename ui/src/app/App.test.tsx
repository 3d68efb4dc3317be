import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { invokeBackend, setCommandRoute, useTransportForTests } from '../api/bridge';
import type { Assignment, Finding, Store } from '../api/types';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { useRecordsStore } from '../state/recordsStore';
import { useRosterStore } from '../state/rosterStore';
import { blankStaffInput, useStaffStore } from '../state/staffStore';
import { fails, installFakeBridge, type FakeBridge, type FakeOptions, type FakeTable } from '../test/fakeBridge';
import { App } from './App';
import { CompanyScreen, readScreens, SetupWizard } from './screens';
import { sendStartRequestsNow, startAnswered, takeStartRequests } from './startRequests';

const store: Store = { name: '駅前店', openWeekdays: 127, openFrom: 540, openTo: 1320, costLocked: false, setupStep: 9, hasPin: false };
const rules = { openingHours: [], weekdayNeeds: [], profiles: [], dateNeeds: [], pairs: [], patternRules: [] };
const staffMember = { ...blankStaffInput, id: 1, name: '山田', sortOrder: 1 };

function startWith(extra: FakeTable = {}, options: FakeOptions = {}) {
  return installFakeBridge(
    {
      company_status: { enabled: false },
      startup_trouble: null,
      startup_notice: null,
      get_store: store,
      list_patterns: [],
      list_coverage_groups: [],
      list_calendar: [],
      list_wishes: [],
      build_plan_input: { year: 2027, month: 1, days: [], roles: [], patterns: [], needs: [], rules },
      get_scheduling_rules: rules,
      list_roles: [],
      list_staff: [staffMember],
      list_assignments: [],
      list_store_profiles: { activeId: 1, stores: [{ id: 1, name: '駅前店' }] },
      work_report: { records: [], cost: { basis: 'plan', staff: [], total: 0, ratesUnset: [], actualDays: 0 } },
      ...extra,
    },
    'window',
    options,
  );
}

// The commands the page sent more than once, with their counts.
function sentTwice(bridge: FakeBridge) {
  const counts = new Map<string, number>();
  for (const { name } of bridge.calls) counts.set(name, (counts.get(name) ?? 0) + 1);
  return [...counts].filter(([, n]) => n > 1);
}

// Those of `names` the page did not send exactly once.
const notSentOnce = (bridge: FakeBridge, names: readonly (keyof FakeTable)[]) => names.filter((name) => bridge.argsOf(name).length !== 1);

// The other screens' files are in before the tests start: the tabs' as once the page has drawn
// its first screen, the company screen's as the page reads it before drawing it, and the
// set-up wizard's. What a screen does while its file is read is the screens' own test's.
beforeAll(() => Promise.all([readScreens(), CompanyScreen.read(), SetupWizard.read()]));

beforeEach(() => {
  useMonthStore.setState(useMonthStore.getInitialState(), true);
  useRosterStore.setState(useRosterStore.getInitialState(), true);
  useStaffStore.setState(useStaffStore.getInitialState(), true);
  useRecordsStore.setState(useRecordsStore.getInitialState(), true);
});

describe('the application root', () => {
  it('shows the working shell with its five tabs, the store and the banner for an unmade month', async () => {
    startWith();
    render(<App />);
    expect(await screen.findByRole('tab', { name: 'シフト表' })).toHaveAttribute('aria-selected', 'true');
    expect(screen.getAllByRole('tab').map((t) => t.textContent)).toEqual(['シフト表', 'スタッフ', 'シフトの条件', '勤務の記録', '設定']);
    expect(await screen.findByRole('combobox', { name: '管理する店舗' })).toHaveDisplayValue('駅前店');
    expect(await screen.findByText(texts.banner.notMadeYet(useMonthStore.getState().month))).toBeInTheDocument();
  });

  it('asks for each part of the month once at start', async () => {
    const bridge = startWith();
    render(<App />);
    await screen.findByText(texts.banner.notMadeYet(useMonthStore.getState().month));
    await act(async () => {});
    expect(sentTwice(bridge)).toEqual([]);
  });

  it('sends what it needs at start before it draws anything, and only once', async () => {
    const { year, month } = useMonthStore.getState();
    const date = `${year}-${String(month).padStart(2, '0')}-01`;
    const duty: Assignment = { staffId: 1, date, kind: 'rest', patternId: null, fromMin: null, toMin: null, breakMin: null };
    const bridge = startWith({ list_assignments: [duty], diagnose_current: [] });
    sendStartRequestsNow();
    // Nothing is drawn yet, and everything the grid waits for is on its way.
    const first = ['company_status', 'list_staff', 'get_store', 'list_calendar', 'startup_trouble', 'list_assignments', 'diagnose_current'] as const;
    await waitFor(() => expect(notSentOnce(bridge, first)).toEqual([]));
    expect(document.body).toBeEmptyDOMElement();
    render(<App />);
    await screen.findByRole('row', { name: /山田さん/ });
    await act(async () => {});
    expect(sentTwice(bridge)).toEqual([]);
  });

  // The answers are in before the root mounts (the page's entry waits a moment for them): its
  // first drawing is already the page they call for, never the waiting page, and a refusal is no
  // unhandled rejection while it waits.
  it.each([
    ['a failed company status', { company_status: fails('database disk image is malformed') }, (): string => '複数店舗の状態を確認できません。設定から控えを確認してください。'],
    ['data of a newer version', { startup_trouble: 'too_new' as const }, (): string => texts.trouble.tooNewTitle],
    ['a disk without room', { startup_trouble: 'disk_full' as const }, (): string => texts.trouble.diskFullTitle],
    // The month shown when the test runs, not when the table was made.
    ['a failed trouble check', { startup_trouble: fails('disk I/O error') }, (): string => texts.banner.notMadeYet(useMonthStore.getState().month)],
    ['a notice from start-up', { startup_notice: '前回の終了時に書き込みの途中だった変更を取り込みました。' }, (): string => '前回の終了時に書き込みの途中だった変更を取り込みました。'],
    ['company mode', { company_status: { enabled: true } }, (): string => texts.company.badge],
  ])('shows what start-up found when answered before the root: %s', async (_, table, shown) => {
    const bridge = startWith(table);
    sendStartRequestsNow();
    // Everything the shell shows is in: the staff, the month and its roster.
    await waitFor(() => {
      expect(useStaffStore.getState().loaded).toBe(true);
      expect(useMonthStore.getState().loaded).toBe(true);
      expect(useRosterStore.getState().loadedMonth).not.toBeNull();
    });
    await act(async () => {});
    render(<App />);
    expect(screen.queryByText('データを確認しています…')).not.toBeInTheDocument();
    expect(screen.getByText(shown())).toBeInTheDocument();
    await act(async () => {});
    expect(screen.getByText(shown())).toBeInTheDocument();
    const start = ['company_status', 'startup_trouble', 'startup_notice', 'list_staff', 'get_store', 'list_assignments'] as const;
    expect(notSentOnce(bridge, start)).toEqual([]);
  });

  it("waits for the start's answers before the first drawing, for 150 ms at most", async () => {
    vi.useFakeTimers();
    try {
      // The roster answered after 40 ms, or after a second.
      for (const [slow, drawnAfter] of [[40, 40], [1000, 150]] as const) {
        startWith({}, { delay: (name) => (name === 'list_assignments' ? slow : 0) });
        sendStartRequestsNow();
        let waited: number | null = null;
        const since = Date.now();
        void startAnswered(150).then(() => (waited = Date.now() - since));
        await vi.advanceTimersByTimeAsync(drawnAfter - 1);
        expect(waited).toBeNull();
        await vi.advanceTimersByTimeAsync(1);
        expect(waited).toBe(drawnAfter);
        takeStartRequests();
        await vi.advanceTimersByTimeAsync(1000);
      }
    } finally {
      vi.useRealTimers();
    }
  });

  it('reads the store list once at start, also when the month arrives after the company status', async () => {
    // In the program the company status answers first: the shell shows while the month is still
    // loading, and the month's arrival (the store's name, the switcher enabled) is no change of
    // the list.
    const bridge = startWith({}, { delay: (name) => (name === 'company_status' ? 0 : 30) });
    render(<App />);
    await screen.findByText(texts.banner.notMadeYet(useMonthStore.getState().month));
    // Enabled once the month is in: the effects of that render have run.
    await waitFor(() => expect(screen.getByRole('combobox', { name: '管理する店舗' })).toBeEnabled());
    await act(async () => {});
    expect(bridge.argsOf('list_store_profiles')).toHaveLength(1);
  });

  it('draws the store strip with the shell, holding its place with the store it knows until the list comes', async () => {
    // The list is not answered while the test looks: the strip is there all the same, so nothing
    // below it moves when the list comes.
    const bridge = startWith({}, { delay: (name) => (name === 'list_store_profiles' ? 60_000 : 0) });
    sendStartRequestsNow();
    render(<App />);
    await screen.findByText(texts.banner.notMadeYet(useMonthStore.getState().month));
    const choice = screen.getByRole('combobox', { name: '管理する店舗' });
    expect(choice).toBeDisabled();
    expect(choice).toHaveDisplayValue('駅前店');
    expect(screen.getByRole('button', { name: '＋ 店舗を追加' })).toBeDisabled();
    await act(async () => {});
    expect(bridge.argsOf('list_store_profiles')).toHaveLength(1);
  });

  it('asks for everything of a made month once, the staffing report when all it reads is in', async () => {
    const { year, month } = useMonthStore.getState();
    const date = `${year}-${String(month).padStart(2, '0')}-01`;
    const duty: Assignment = { staffId: 1, date, kind: 'rest', patternId: null, fromMin: null, toMin: null, breakMin: null };
    const bridge = startWith({
      list_assignments: [duty],
      diagnose_current: [],
      legal_report: { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false },
      staffing_detail: [],
    });
    render(<App />);
    await screen.findByRole('row', { name: /山田さん/ });
    await waitFor(() => expect(bridge.argsOf('staffing_detail')).toEqual([{ year, month }]));
    await act(async () => {});
    expect(sentTwice(bridge)).toEqual([]);
  });

  it('waits for the company status, then gives the company screen the whole window', async () => {
    startWith({ company_status: { enabled: true } });
    render(<App />);
    expect(screen.getByText('データを確認しています…')).toBeInTheDocument();
    expect(await screen.findByText(texts.company.badge)).toBeInTheDocument();
    expect(screen.queryByRole('tab')).not.toBeInTheDocument();
  });

  it('loads no single-store roster when the company screen moves the month', async () => {
    const bridge = startWith({ company_status: { enabled: true } });
    render(<App />);
    await screen.findByText(texts.company.badge);
    const loads = bridge.argsOf('list_assignments').length;
    act(() => useMonthStore.setState({ year: 2031, month: 5 }));
    await act(async () => {});
    expect(bridge.argsOf('list_assignments')).toHaveLength(loads);
  });

  // Opened without the address's token, or with the token of an earlier run: no command reaches
  // the program, and the page says where to open it from rather than sending the manager to the
  // backups of data that is not at fault.
  it.each([
    ['no program at all', () => useTransportForTests(null)],
    ['a stale token', () => startWith({ company_status: fails('refused: missing or wrong token') })],
  ])('says where to open the page from: %s', async (_, begin) => {
    begin();
    render(<App />);
    expect(await screen.findByRole('alert')).toHaveTextContent(texts.err.outside);
    expect(screen.queryByText('複数店舗の状態を確認できません。設定から控えを確認してください。')).not.toBeInTheDocument();
    expect(screen.queryByRole('tab')).not.toBeInTheDocument();
  });

  it('leaves a failed company status with its sentence', async () => {
    startWith({ company_status: fails('database disk image is malformed') });
    render(<App />);
    expect(await screen.findByText('複数店舗の状態を確認できません。設定から控えを確認してください。')).toBeInTheDocument();
  });

  it('lets data of a newer version only open the manual', async () => {
    const fake = startWith({ startup_trouble: 'too_new', open_manual: null });
    render(<App />);
    expect(await screen.findByRole('heading', { name: texts.trouble.tooNewTitle })).toBeInTheDocument();
    expect(screen.queryByRole('tab')).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: texts.trouble.tooNewManual }));
    expect(fake.argsOf('open_manual')).toEqual([{ mode: null }]);
    expect(screen.getByRole('heading', { name: texts.trouble.tooNewTitle })).toBeInTheDocument();
  });

  it('keeps the trouble page of read-only data until "このまま使う", the settings tab aside', async () => {
    startWith({ startup_trouble: 'readonly' });
    render(<App />);
    await userEvent.click(await screen.findByRole('button', { name: texts.trouble.goSettings }));
    // The tabs come once the company status has answered too.
    expect(await screen.findByRole('tab', { name: '設定' })).toHaveAttribute('aria-selected', 'true');
    await userEvent.click(screen.getByRole('tab', { name: 'シフト表' }));
    expect(screen.getByText(texts.trouble.readonly)).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: texts.trouble.startFresh }));
    expect(screen.getByRole('tab', { name: 'シフト表' })).toHaveAttribute('aria-selected', 'true');
  });

  it("keeps start-up's notice over the page, whichever it is, until it is closed", async () => {
    const sentence = '前回の終了時に書き込みの途中だった変更を取り込みました。';
    for (const company of [false, true]) {
      startWith({ startup_notice: sentence, company_status: { enabled: company } });
      const { unmount } = render(<App />);
      const notice = await screen.findByText(sentence);
      if (company) expect(await screen.findByText(texts.company.badge)).toBeInTheDocument();
      else expect(await screen.findByRole('tab', { name: 'シフト表' })).toBeInTheDocument();
      await userEvent.click(within(notice.parentElement as HTMLElement).getByRole('button', { name: texts.confirm.close }));
      await waitFor(() => expect(screen.queryByText(sentence)).not.toBeInTheDocument());
      // The page stays as it was.
      if (company) expect(screen.getByText(texts.company.badge)).toBeInTheDocument();
      else expect(screen.getByRole('tab', { name: 'シフト表' })).toHaveAttribute('aria-selected', 'true');
      unmount();
    }
  });

  it('shows the trouble page before the company screen', async () => {
    startWith({ startup_trouble: 'broken', company_status: { enabled: true } });
    render(<App />);
    await userEvent.click(await screen.findByRole('button', { name: texts.trouble.startFresh }));
    expect(await screen.findByText(texts.company.badge)).toBeInTheDocument();
  });

  it('offers to add staff first when nobody is active, and shows a notice for 2.2 seconds', async () => {
    startWith({ list_staff: [] });
    render(<App />);
    expect(await screen.findByText(texts.banner.noStaff)).toBeInTheDocument();
    expect(screen.queryByText(texts.banner.notMadeYet(useMonthStore.getState().month))).not.toBeInTheDocument();

    vi.useFakeTimers();
    try {
      act(() => useRosterStore.getState().setNotice('up:2'));
      expect(screen.getByRole('status')).toHaveTextContent('気になるところが2つ増えました');
      act(() => vi.advanceTimersByTime(2200));
      expect(screen.queryByRole('status')).not.toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
  });

  it('shows the set-up instead of the tabs below step 9, and the shell once it is finished', async () => {
    let step = 3;
    const fake = startWith({
      get_store: () => ({ ...store, setupStep: step }),
      get_needs: [],
      set_setup_step: ({ step: next }) => {
        step = next;
        return null;
      },
    });
    render(<App />);
    expect(await screen.findByText('3 / 4')).toBeInTheDocument();
    expect(screen.queryByRole('tab')).not.toBeInTheDocument();
    step = 5;
    await act(() => useMonthStore.getState().load());
    await userEvent.click(await screen.findByRole('button', { name: texts.setup.readyLater }));
    expect(await screen.findByRole('tab', { name: 'シフト表' })).toHaveAttribute('aria-selected', 'true');
    expect(fake.argsOf('set_setup_step')).toEqual([{ step: 9 }]);
  });

  it('leaves the set-up for the settings tab for the rest of the run', async () => {
    startWith({ get_store: { ...store, setupStep: 1 } });
    render(<App />);
    await userEvent.click(await screen.findByRole('button', { name: texts.setupExit.openSettings }));
    expect(screen.getByRole('tab', { name: '設定' })).toHaveAttribute('aria-selected', 'true');
    await userEvent.click(screen.getByRole('tab', { name: 'シフト表' }));
    expect(screen.queryByText(texts.setup.title)).not.toBeInTheDocument();
  });

  it('shows a failed load in the error line', async () => {
    startWith({ list_roles: fails('仕事の一覧を読めませんでした。') });
    render(<App />);
    expect(await screen.findByText('仕事の一覧を読めませんでした。')).toHaveAttribute('role', 'alert');
  });
});

const day = '2027-01-05';
const shortDay: Finding = { kind: 'short_staff', severity: 'warning', date: '2027-01-04', roleId: 1, patternId: 1, count: 1 };
const late: Finding = { kind: 'legal_minor_night', severity: 'error', staffId: 1, date: day, fromMin: 1320, toMin: 1350 };
const duty: Assignment = { staffId: 1, date: '2027-01-04', kind: 'custom', patternId: null, fromMin: 540, toMin: 900, breakMin: 0 };

// One minor on the roster; putting him on late hours raises a roster concern and a labour-law
// finding, each counted once by the toolbar.
function world(stored: Assignment[] = [duty]) {
  const rows = new Map<string, Assignment>(stored.map((a) => [a.date, a]));
  const lateOn = () => rows.has(day);
  return startWith({
    list_assignments: () => [...rows.values()],
    set_assignment: ({ assignment }) => {
      rows.set(assignment.date, assignment);
      return null;
    },
    diagnose_current: () => (lateOn() ? [shortDay, { ...shortDay, kind: 'outside_hours', date: day, staffId: 1 }] : [shortDay]),
    legal_report: () => ({ findings: lateOn() ? [late] : [], month: [], avgDetail: [], flexSkipped: false, no36: false }),
  });
}

const toolbarCount = async (n: number) =>
  expect(await screen.findByRole('button', { name: `⚠ ${texts.toolbar.concerns} ${n}` })).toBeInTheDocument();


describe('the concern count', () => {
  it('counts labour-law findings in the toolbar, and the change toast says what the toolbar added', async () => {
    world();
    useMonthStore.setState({ year: 2027, month: 1 });
    render(<App />);
    await toolbarCount(1);
    await act(() => useRosterStore.getState().changeDuty(2027, 1, 1, day, { kind: 'custom', from: '17:00', to: '22:30', breakMin: 0 }));
    await toolbarCount(3);
    expect(await screen.findByText(texts.change.concernsUp(2))).toBeInTheDocument();
  });

  it("shows no concerns of the month before for a month whose duties could not be read", async () => {
    const bridge = world();
    useMonthStore.setState({ year: 2027, month: 1 });
    render(<App />);
    await toolbarCount(1);
    bridge.set('list_assignments', fails('database is locked'));
    await act(() => useMonthStore.getState().goNextMonth());
    expect(await screen.findByText(/^2月のシフト表を読み込めませんでした。/)).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: new RegExp(texts.toolbar.concerns) })).not.toBeInTheDocument();
  });

  it('follows a change of the staff at once, and the next toast counts from there', async () => {
    const bridge = world();
    useMonthStore.setState({ year: 2027, month: 1 });
    render(<App />);
    await toolbarCount(1);
    // Without him the 4th and the 6th are short too.
    const gone: Finding[] = [shortDay, { ...shortDay, date: '2027-01-06', patternId: 2 }, { ...shortDay, date: '2027-01-04', roleId: 2 }];
    bridge.set('diagnose_current', gone);
    bridge.set('save_staff', 1);
    bridge.set('list_staff', []);
    await act(() => useStaffStore.getState().save({ ...staffMember, status: 'retired' }));
    await toolbarCount(3);
    await act(() => useRosterStore.getState().changeDuty(2027, 1, 1, '2027-01-09', { kind: 'rest' }));
    expect(await screen.findByText(texts.change.concernsSame)).toBeInTheDocument();
  });
});

describe('the getting-started banner', () => {
  it.each([
    ['a made roster', [duty]],
    ['an unmade month', []],
  ])('waits for the roster of %s before it speaks', async (_what, stored) => {
    world(stored);
    useMonthStore.setState({ year: 2027, month: 1 });
    // The roster answers last, as after a restart on a large month.
    let release = () => undefined as void;
    const held = new Promise<void>((resolve) => (release = resolve));
    setCommandRoute((name, args) => (name === 'list_assignments' ? held.then(() => invokeBackend(name, args)) : undefined));
    try {
      render(<App />);
      // Staff and month are in: the toolbar speaks of them.
      const choice = await screen.findByRole('combobox', { name: '管理する店舗' });
      await waitFor(() => expect(choice).toHaveDisplayValue('駅前店'));
      await waitFor(() => expect(useStaffStore.getState().loaded && useMonthStore.getState().loaded).toBe(true));
      expect(screen.queryByText(texts.banner.notMadeYet(1))).not.toBeInTheDocument();
      release();
      await waitFor(() => expect(useRosterStore.getState().assignments.size).toBe(stored.length));
      if (stored.length === 0) expect(await screen.findByText(texts.banner.notMadeYet(1))).toBeInTheDocument();
      else expect(screen.queryByText(texts.banner.notMadeYet(1))).not.toBeInTheDocument();
    } finally {
      setCommandRoute(null);
    }
  });
});
