import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { DayWish, Pattern, PlanInput, SchedulingRules } from '../api/types';
import { fails, installFakeBridge } from '../test/fakeBridge';
import { firstShownMonth, useMonthStore } from './monthStore';
import { needByDayOf } from './needs';
import { cellKey, useRosterStore } from './rosterStore';
import { texts } from '../lib/texts';

const noRules: SchedulingRules = { openingHours: [], weekdayNeeds: [], profiles: [], dateNeeds: [], pairs: [], patternRules: [] };

function planOf(year: number, month: number, days = 3): PlanInput {
  return {
    year,
    month,
    days: Array.from({ length: days }, (_, index) => ({
      index,
      date: `${year}-${String(month).padStart(2, '0')}-${String(index + 1).padStart(2, '0')}`,
      weekday: index % 7,
      open: true,
      kind: 'normal',
      note: '',
    })),
    roles: [],
    patterns: [],
    needs: [],
    rules: noRules,
  };
}

beforeEach(() => {
  useMonthStore.setState(useMonthStore.getInitialState(), true);
});

describe('the month store', () => {
  it('starts on the month after the current one', () => {
    expect(firstShownMonth(new Date(2026, 11, 15))).toEqual({ year: 2027, month: 1 });
    expect(firstShownMonth(new Date(2026, 4, 31))).toEqual({ year: 2026, month: 6 });
  });

  it('comes back to the month it showed when the page is read again, and to the first month without one', async () => {
    // A page read again evaluates its modules afresh; the window's session storage stays.
    const reloaded = async () => {
      vi.resetModules();
      return (await import('./monthStore')).useMonthStore.getState();
    };
    useMonthStore.setState({ year: 2025, month: 4 });
    expect(await reloaded()).toMatchObject({ year: 2025, month: 4 });

    const first = firstShownMonth();
    for (const stored of ['2025-13', 'x', '1999-12']) {
      window.sessionStorage.setItem('nemorika.shownMonth', stored);
      expect(await reloaded(), stored).toMatchObject(first);
    }
    window.sessionStorage.clear();
    expect(await reloaded()).toMatchObject(first);
  });

  it('counts the head count of a day from its bands, else from its need cells', () => {
    const plan = planOf(2027, 1, 4);
    plan.days[3]!.open = false;
    plan.needs = [
      { day: 0, roleId: 1, patternId: 1, count: 2 },
      { day: 0, roleId: 2, patternId: 1, count: 3 },
      { day: 1, roleId: 1, patternId: 1, count: 9 },
      { day: 3, roleId: 1, patternId: 1, count: 4 },
    ];
    const band = (total: number) => ({ startMin: 540, endMin: 600, total });
    const rules: SchedulingRules = {
      ...noRules,
      // Day 1 has date needs (2 and 3 give 3, whatever its cells say); day 2's weekday has an
      // empty list of bands, which counts as present.
      dateNeeds: [{ date: '2027-01-02', profileId: null, needs: [band(2), band(3)] }],
      weekdayNeeds: [null, null, [], null, null, null, null],
    };
    expect(needByDayOf(plan, rules)).toEqual([5, 3, 0, 0]);
  });

  it('shows the month moved to last, however slowly an earlier month answers', async () => {
    installFakeBridge(
      {
        list_calendar: ({ month }) => [{ date: `2027-0${month}-01`, kind: 'busy', note: `${month}` }],
        list_wishes: [],
        build_plan_input: ({ year, month }) => planOf(year, month),
      },
      'window',
      { delay: (_name, args) => ((args as { month?: number }).month === 2 ? 40 : 0) },
    );
    useMonthStore.setState({ year: 2027, month: 1 });
    const month = useMonthStore.getState();
    const slow = month.goNextMonth();
    const fast = month.goNextMonth();
    await Promise.all([slow, fast]);
    const state = useMonthStore.getState();
    expect([state.year, state.month]).toEqual([2027, 3]);
    expect(state.calendar.map((c) => c.note)).toEqual(['3']);
    expect(state.planDays[0]?.date).toBe('2027-03-01');
  });

  it('never lets a failed rest-wish click wipe a later one that landed', async () => {
    const stored: DayWish[] = [];
    let sets = 0;
    installFakeBridge(
      {
        set_wish: ({ wish }) => {
          sets += 1;
          if (sets === 1) return fails('database is locked');
          stored.splice(0, stored.length, ...stored.filter((w) => !(w.staffId === wish.staffId && w.date === wish.date)), wish);
          return null;
        },
        clear_wish: ({ staffId, date }) => {
          stored.splice(0, stored.length, ...stored.filter((w) => !(w.staffId === staffId && w.date === date)));
          return null;
        },
        list_wishes: () => [...stored],
      },
      'window',
      { delay: () => 5 },
    );
    useMonthStore.setState({ year: 2027, month: 1 });
    const month = useMonthStore.getState();
    // Two cells clicked quickly: the first write fails, the second lands.
    const first = month.cycleRestWish(1, 0);
    const second = month.cycleRestWish(2, 0);
    await expect(first).rejects.toBe('database is locked');
    await second;
    expect(useMonthStore.getState().wishes).toEqual(stored);
    expect(stored.map((w) => [w.staffId, w.kind])).toEqual([[2, 'prefer_rest']]);
    expect(useMonthStore.getState().error).toBe(texts.err.busy);
  });

  it('cycles a rest wish through prefer, must and none, a time wish going to prefer', async () => {
    installFakeBridge({ set_wish: null, clear_wish: null });
    useMonthStore.setState({
      year: 2027,
      month: 1,
      wishes: [{ staffId: 1, date: '2027-01-01', kind: 'time', fromMin: 540, toMin: 900 }],
    });
    const kinds: (string | undefined)[] = [];
    for (let i = 0; i < 3; i += 1) {
      await useMonthStore.getState().cycleRestWish(1, 0);
      kinds.push(useMonthStore.getState().wishOf(1, 0)?.kind);
    }
    expect(kinds).toEqual(['prefer_rest', 'must_rest', undefined]);
  });

  // A removed pattern's duties: the roster is read again, or, when that fails, its duties keep
  // the pattern's times on screen as the core keeps them.
  it.each([
    ['reads the roster again', null],
    ['keeps the times on screen when the roster cannot be read', 'database is locked'],
  ] as const)('when a pattern vanishes, %s', async (_case, listFailure) => {
    const after = { kind: 'custom', patternId: null, fromMin: 1020, toMin: 1500, breakMin: 45 } as const;
    const late: Pattern = { id: 7, name: '遅番', startMin: 1020, endMin: 1500, breakMin: 45, sortOrder: 1 };
    const duty = { staffId: 1, date: '2027-01-05' };
    let patterns = [late];
    const bridge = installFakeBridge({
      list_patterns: () => patterns,
      list_calendar: [],
      list_wishes: [],
      build_plan_input: ({ year, month }) => planOf(year, month),
      list_assignments: listFailure ? fails(listFailure) : [{ ...duty, ...after }],
      diagnose_current: [],
      legal_report: { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false },
    });
    useMonthStore.setState({ year: 2027, month: 1, patterns });
    useRosterStore.setState({
      assignments: new Map([[cellKey(1, duty.date), { ...duty, kind: 'pattern', patternId: 7, fromMin: null, toMin: null, breakMin: null }]]),
    });
    patterns = [];
    await useMonthStore.getState().reloadPatterns();
    expect(bridge.argsOf('list_assignments')).toEqual([{ year: 2027, month: 1 }]);
    expect(useRosterStore.getState().assignments.get(cellKey(1, duty.date))).toMatchObject(after);
    expect(useMonthStore.getState().error).toBe(listFailure ? texts.err.busy : null);
  });
});
