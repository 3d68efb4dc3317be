import { act, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Assignment, Finding, Store } from '../api/types';
import { texts } from '../lib/texts';
import { invokeBackend, setCommandRoute } from '../api/bridge';
import { useMonthStore } from '../state/monthStore';
import { useRecordsStore } from '../state/recordsStore';
import { useRosterStore } from '../state/rosterStore';
import { blankStaffInput, useStaffStore } from '../state/staffStore';
import { installFakeBridge, type FakeOptions } from '../test/fakeBridge';
import { App } from './App';

const store: Store = { name: '駅前店', openWeekdays: 127, openFrom: 540, openTo: 1320, costLocked: false, setupStep: 9, hasPin: false };
const rules = { openingHours: [], weekdayNeeds: [], profiles: [], dateNeeds: [], pairs: [], patternRules: [] };
const minor = { ...blankStaffInput, id: 1, name: '山田', sortOrder: 1 };
const day = '2027-01-05';
const shortDay: Finding = { kind: 'short_staff', severity: 'warning', date: '2027-01-04', roleId: 1, patternId: 1, count: 1 };
const late: Finding = { kind: 'legal_minor_night', severity: 'error', staffId: 1, date: day, fromMin: 1320, toMin: 1350 };
const duty: Assignment = { staffId: 1, date: '2027-01-04', kind: 'custom', patternId: null, fromMin: 540, toMin: 900, breakMin: 0 };

// One minor on the roster; putting him on late hours raises a roster concern and a labour-law
// finding, each counted once by the toolbar.
function world(stored: Assignment[] = [duty], options: FakeOptions = {}) {
  const rows = new Map<string, Assignment>(stored.map((a) => [a.date, a]));
  const lateOn = () => rows.has(day);
  return installFakeBridge(
    {
    company_status: { enabled: false },
    startup_trouble: null,
    get_store: store,
    list_patterns: [],
    list_coverage_groups: [],
    list_calendar: [],
    list_wishes: [],
    build_plan_input: { year: 2027, month: 1, days: [], roles: [], patterns: [], needs: [], rules },
    get_scheduling_rules: rules,
    list_roles: [],
    list_staff: [minor],
    list_store_profiles: { activeId: 1, stores: [{ id: 1, name: '駅前店' }] },
    work_report: { records: [], cost: { basis: 'plan', staff: [], total: 0, ratesUnset: [], actualDays: 0 } },
    list_assignments: () => [...rows.values()],
    set_assignment: ({ assignment }) => {
      rows.set(assignment.date, assignment);
      return null;
    },
    diagnose_current: () => (lateOn() ? [shortDay, { ...shortDay, kind: 'outside_hours', date: day, staffId: 1 }] : [shortDay]),
    legal_report: () => ({ findings: lateOn() ? [late] : [], month: [], avgDetail: [], flexSkipped: false, no36: false }),
    }, 'window', options);
}

const toolbarCount = async (n: number) =>
  expect(await screen.findByRole('button', { name: `⚠ ${texts.toolbar.concerns} ${n}` })).toBeInTheDocument();

beforeEach(() => {
  useMonthStore.setState({ ...useMonthStore.getInitialState(), year: 2027, month: 1 }, true);
  useRosterStore.setState(useRosterStore.getInitialState(), true);
  useStaffStore.setState(useStaffStore.getInitialState(), true);
  useRecordsStore.setState(useRecordsStore.getInitialState(), true);
});

describe('the concern count', () => {
  it('counts labour-law findings in the toolbar, and the change toast says what the toolbar added', async () => {
    world();
    render(<App />);
    await toolbarCount(1);
    await act(() => useRosterStore.getState().changeDuty(2027, 1, 1, day, { kind: 'custom', from: '17:00', to: '22:30', breakMin: 0 }));
    await toolbarCount(3);
    expect(await screen.findByText(texts.change.concernsUp(2))).toBeInTheDocument();
  });
});

describe('the getting-started banner', () => {
  it.each([
    ['a made roster', [duty]],
    ['an unmade month', []],
  ])('waits for the roster of %s before it speaks', async (_what, stored) => {
    world(stored);
    // The roster answers last, as after a restart on a large month.
    let release = () => undefined as void;
    const held = new Promise<void>((resolve) => (release = resolve));
    setCommandRoute((name, args) => (name === 'list_assignments' ? held.then(() => invokeBackend(name, args)) : undefined));
    try {
      render(<App />);
      // Staff and month are in: the toolbar speaks of them.
      expect(await screen.findByRole('combobox', { name: '管理する店舗' })).toHaveDisplayValue('駅前店');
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
