import { beforeEach, describe, expect, it, vi } from 'vitest';
import { setCommandRoute } from '../api/bridge';
import type { Assignment, Finding } from '../api/types';
import { loadAnswers, seedStores, testStaff, testStore } from '../conditions/testStores';
import { texts } from '../lib/texts';
import { fails, installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import { conditionsChanged } from './conditionsChanged';
import { useMonthStore } from './monthStore';
import { concernCountOf, useRosterStore } from './rosterStore';
import { useStaffStore } from './staffStore';

const noRules = { openingHours: [], weekdayNeeds: [], profiles: [], dateNeeds: [], pairs: [], patternRules: [] };
const noLegal = { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false };
const duty: Assignment = { staffId: 3, date: '2027-01-04', kind: 'pattern', patternId: 1, fromMin: null, toMin: null, breakMin: null };
// Each short day lacks another pattern, so that each is a concern of its own.
const short = (d: number): Finding => ({ kind: 'short_staff', severity: 'warning', date: `2027-01-0${d}`, roleId: 1, patternId: d });

let findings: Finding[];
let bridge: FakeBridge;
// A rest on the 7th, the one edit the tests make, leaves the 7th short.
const edit = () => useRosterStore.getState().changeDuty(2027, 1, 3, '2027-01-07', { kind: 'rest' });
let editedOn7th = false;

const count = () => concernCountOf(useRosterStore.getState().concerns, useRosterStore.getState().legal);

beforeEach(async () => {
  useRosterStore.setState(useRosterStore.getInitialState(), true);
  useMonthStore.setState(useMonthStore.getInitialState(), true);
  useStaffStore.setState(useStaffStore.getInitialState(), true);
  seedStores();
  findings = [short(4)];
  editedOn7th = false;
  bridge = installFakeBridge({
    ...loadAnswers,
    list_assignments: [duty],
    diagnose_current: () => (editedOn7th ? [...findings, short(7)] : findings),
    legal_report: noLegal,
    set_assignment: () => {
      editedOn7th = true;
      return null;
    },
    save_staff: 7,
    list_staff: testStaff,
    list_roles: [],
    save_store: null,
    save_needs: null,
    save_need_override: null,
    save_calendar_day: null,
    save_scheduling_rules: null,
    get_scheduling_rules: noRules,
  });
  await useRosterStore.getState().loadMonth(2027, 1);
  expect(count()).toBe(1);
});

const changes: [string, () => Promise<unknown>][] = [
  ['a person leaves', () => useStaffStore.getState().save({ ...testStaff[1]!, status: 'retired' })],
  ['a role goes out of use', () => useStaffStore.getState().reloadRoles()],
  ['the usual needs rise', () => useMonthStore.getState().saveUsualNeeds('normal', [{ roleId: 1, patternId: 1, count: 2 }])],
  ["one day's needs rise", () => useMonthStore.getState().saveDayNeeds('2027-01-05', [{ roleId: 1, patternId: 1, count: 3 }])],
  ['a day becomes busy', () => useMonthStore.getState().setDayKind('2027-01-06', 'busy', '')],
  ['a pattern is changed', () => useMonthStore.getState().reloadPatterns()],
  ['a coverage group is changed', () => useMonthStore.getState().reloadCoverage()],
  ["the store's days change", () => useMonthStore.getState().saveStoreInfo({ ...testStore, openWeekdays: 0b0111110 })],
  ['the rules change', () => useMonthStore.getState().saveRules({ ...noRules, pairs: [{ staffA: 3, staffB: 7, sameDay: true }] })],
];

describe('a change of the conditions', () => {
  it.each(changes)('reads the concerns again when %s, and the next edit tells its change against them', async (_case, change) => {
    findings = [short(4), short(5), short(6)];
    await change();
    await vi.waitFor(() => expect(count()).toBe(3));
    // The edit raised one concern, not three.
    await edit();
    expect(count()).toBe(4);
    expect(useRosterStore.getState().notice).toBe('up:1');
  });

  it('makes an edit handed in while the concerns are read again wait for them', async () => {
    findings = [short(4), short(5), short(6)];
    await useMonthStore.getState().saveUsualNeeds('normal', [{ roleId: 1, patternId: 1, count: 2 }]);
    await edit();
    expect(bridge.calls.map((c) => c.name).slice(-5)).toEqual(['diagnose_current', 'legal_report', 'set_assignment', 'diagnose_current', 'legal_report']);
    expect(count()).toBe(4);
    expect(useRosterStore.getState().notice).toBe('up:1');
  });

  it('says in the error line when the concerns could not be read again', async () => {
    bridge.set('diagnose_current', fails('database is locked'));
    await useMonthStore.getState().setDayKind('2027-01-06', 'closed', '');
    await vi.waitFor(() => expect(useMonthStore.getState().error).toBe(`${texts.concerns.refreshFailed}（${texts.err.busy}）`));
    expect(useRosterStore.getState().concerns).toEqual([short(4)]);
  });

  it("reads nothing of the single store's roster while the company screen serves the conditions", async () => {
    setCommandRoute(() => null);
    try {
      await useStaffStore.getState().save({ ...testStaff[1]!, status: 'retired' });
      await conditionsChanged();
    } finally {
      setCommandRoute(null);
    }
    expect(bridge.argsOf('diagnose_current')).toHaveLength(1);
    expect(bridge.argsOf('legal_report')).toHaveLength(1);
  });
});
