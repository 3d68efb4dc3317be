import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Assignment, Finding } from '../api/types';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { fails, installFakeBridge, type FakeTable } from '../test/fakeBridge';
import { useMonthStore } from './monthStore';
import { cellKey, useRosterStore, type CellDuty } from './rosterStore';

// A little roster database behind the fake bridge: what the core holds, to compare the store with.
function rosterDatabase(extra: FakeTable = {}, delay?: (name: string, args: object) => number) {
  const rows = new Map<string, Assignment>();
  const fake = installFakeBridge(
    {
      set_assignment: ({ assignment }) => {
        rows.set(cellKey(assignment.staffId, assignment.date), assignment);
        return null;
      },
      clear_assignment: ({ staffId, date }) => {
        rows.delete(cellKey(staffId, date));
        return null;
      },
      list_assignments: ({ year, month }) =>
        [...rows.values()].filter((a) => a.date.startsWith(`${year}-${String(month).padStart(2, '0')}`)),
      diagnose_current: [],
      legal_report: { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false },
      ...extra,
    },
    'window',
    delay ? { delay } : {},
  );
  return { rows, fake };
}

// A seeded generator, so that a failing run can be repeated.
function randomDelays(seed: number, most: number) {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % (most + 1);
  };
}

const storeRows = () => [...useRosterStore.getState().assignments.entries()].sort(([a], [b]) => a.localeCompare(b));
const sorted = (rows: Map<string, Assignment>) => [...rows.entries()].sort(([a], [b]) => a.localeCompare(b));

const day = (d: number) => `2027-01-${String(d).padStart(2, '0')}`;
const pattern = (patternId: number): CellDuty => ({ kind: 'pattern', patternId });

beforeEach(() => {
  useRosterStore.setState(useRosterStore.getInitialState(), true);
  useMonthStore.setState(useMonthStore.getInitialState(), true);
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the roster store', () => {
  it('keeps quick edits and undos, fired without waiting, equal to what the core holds', async () => {
    for (const seed of [1, 7, 42]) {
      useRosterStore.setState(useRosterStore.getInitialState(), true);
      const { rows } = rosterDatabase({}, randomDelays(seed, 12));
      const roster = useRosterStore.getState();
      await roster.loadMonth(2027, 1);

      // Ten edits on overlapping cells with undos between them, all in flight at once.
      const pending: Promise<unknown>[] = [];
      for (let i = 0; i < 10; i += 1) {
        const duty: CellDuty = i % 3 === 0 ? { kind: 'rest' } : i % 3 === 1 ? pattern(1) : { kind: 'custom', from: '9:00', to: '翌1:00', breakMin: 60 };
        pending.push(roster.changeDuty(2027, 1, 1 + (i % 2), day(1 + (i % 3)), duty));
        // The grid shows the choice as soon as it is handed in, long before its write lands.
        expect(useRosterStore.getState().dutyOf(1 + (i % 2), day(1 + (i % 3)))).toEqual(duty);
        if (i % 4 === 3) pending.push(roster.undo(2027, 1));
      }
      await Promise.all(pending);
      expect(storeRows()).toEqual(sorted(rows));
      expect(useRosterStore.getState().shown).toBeNull();

      // Every "before" was the cell as it really stood: undoing everything empties the month.
      while ((await useRosterStore.getState().undo(2027, 1)) === 'ok');
      expect(rows.size).toBe(0);
      expect(useRosterStore.getState().assignments.size).toBe(0);
    }
  });

  it("asks for neither the diagnosis nor the labour-law report of a month without duties", async () => {
    const finding: Finding = { kind: 'short_staff', severity: 'warning', date: day(4), roleId: 1, patternId: 1, count: 1 };
    const { rows, fake } = rosterDatabase({ diagnose_current: [finding] }, (name) => (name === 'list_assignments' ? 30 : 0));
    const roster = useRosterStore.getState();
    await roster.loadMonth(2027, 1);
    expect(fake.calls.map((c) => c.name)).toEqual(['list_assignments']);
    expect(useRosterStore.getState().loadedMonth).not.toBeNull();
    expect(useRosterStore.getState().concerns).toEqual([]);
    expect(useRosterStore.getState().legal).toBeNull();

    rows.set(cellKey(1, day(5)), { staffId: 1, date: day(5), kind: 'rest', patternId: null, fromMin: null, toMin: null, breakMin: null });
    fake.calls.length = 0;
    await roster.loadMonth(2027, 1);
    expect(fake.calls.map((c) => c.name)).toEqual(['list_assignments', 'diagnose_current', 'legal_report']);
    expect(useRosterStore.getState().concerns).toEqual([finding]);
    expect(useRosterStore.getState().assignments.size).toBe(1);

    // A failed diagnosis fails the load of a month with duties, and only that one.
    fake.set('diagnose_current', fails('database is locked'));
    await expect(roster.loadMonth(2027, 1)).rejects.toBe('database is locked');
    rows.clear();
    await expect(roster.loadMonth(2027, 1)).resolves.toBeUndefined();
    expect(useRosterStore.getState().assignments.size).toBe(0);
  });

  it('never lets an earlier month load land after a later one', async () => {
    // January's answer is the slow one.
    const { rows } = rosterDatabase({}, (name, args) => (name === 'list_assignments' && (args as { month: number }).month === 1 ? 30 : 0));
    rows.set(cellKey(1, '2027-01-05'), { staffId: 1, date: '2027-01-05', kind: 'rest', patternId: null, fromMin: null, toMin: null, breakMin: null });
    rows.set(cellKey(1, '2027-02-05'), { staffId: 1, date: '2027-02-05', kind: 'rest', patternId: null, fromMin: null, toMin: null, breakMin: null });
    const roster = useRosterStore.getState();
    await Promise.all([roster.loadMonth(2027, 1), roster.loadMonth(2027, 2)]);
    expect([...useRosterStore.getState().assignments.keys()]).toEqual(['1#2027-02-05']);
  });

  it('undoes the writes that landed when one of an action fails, and records nothing', async () => {
    let sets = 0;
    const { rows, fake } = rosterDatabase({
      set_assignment: ({ assignment }) => {
        sets += 1;
        if (sets === 2) return fails('データベースが使用中です');
        rows.set(cellKey(assignment.staffId, assignment.date), assignment);
        return null;
      },
    });
    const roster = useRosterStore.getState();
    await roster.loadMonth(2027, 1);
    await expect(
      roster.changeMany(2027, 1, [
        { staffId: 1, date: day(1), duty: pattern(1) },
        { staffId: 1, date: day(2), duty: pattern(1) },
        { staffId: 1, date: day(3), duty: pattern(1) },
      ]),
    ).rejects.toBe('データベースが使用中です');
    // The first write was taken back with one clear; the third was never sent.
    expect(fake.calls.filter((c) => c.name === 'set_assignment' || c.name === 'clear_assignment').map((c) => c.name)).toEqual([
      'set_assignment',
      'set_assignment',
      'clear_assignment',
    ]);
    expect(rows.size).toBe(0);
    expect(useRosterStore.getState().assignments.size).toBe(0);
    expect(useRosterStore.getState().canUndo()).toBe(false);
  });

  it('takes back only the cells of a refused edit: a later edit of the same cell still shows', async () => {
    let sets = 0;
    const { rows } = rosterDatabase(
      {
        set_assignment: ({ assignment }) => {
          sets += 1;
          if (sets === 1) return fails('データベースが使用中です');
          rows.set(cellKey(assignment.staffId, assignment.date), assignment);
          return null;
        },
      },
      () => 5,
    );
    const roster = useRosterStore.getState();
    await roster.loadMonth(2027, 1);
    const first = roster.changeMany(2027, 1, [
      { staffId: 1, date: day(1), duty: pattern(1) },
      { staffId: 2, date: day(1), duty: pattern(1) },
    ]);
    const second = roster.changeDuty(2027, 1, 1, day(1), { kind: 'rest' });
    await expect(first).rejects.toBe('データベースが使用中です');
    // The refused edit's other cell is back as stored (empty); the cell edited again keeps its choice.
    expect(roster.dutyOf(2, day(1))).toBeNull();
    expect(roster.dutyOf(1, day(1))).toEqual({ kind: 'rest' });
    await second;
    expect(storeRows()).toEqual(sorted(rows));
    expect(useRosterStore.getState().shown).toBeNull();
  });

  it('reloads what is stored and says so when even the rollback fails', async () => {
    let sets = 0;
    const { rows } = rosterDatabase({
      set_assignment: ({ assignment }) => {
        sets += 1;
        if (sets === 2) return fails('disk I/O error');
        rows.set(cellKey(assignment.staffId, assignment.date), assignment);
        return null;
      },
      clear_assignment: fails('database is locked'),
    });
    const roster = useRosterStore.getState();
    await expect(
      roster.changeMany(2027, 1, [
        { staffId: 1, date: day(1), duty: pattern(1) },
        { staffId: 1, date: day(2), duty: pattern(1) },
      ]),
    ).rejects.toBe('disk I/O error');
    // The screen shows what the core kept, and the error line says why.
    expect(storeRows()).toEqual(sorted(rows));
    expect(useMonthStore.getState().error).toMatch(/^直しきれなかったので、.+（.+）$/);
  });

  it('tells by how many grouped concerns an edit changed things, and keeps 50 actions to undo', async () => {
    const short = (date: string): Finding => ({ kind: 'short_staff', severity: 'warn', date, roleId: 1, patternId: 1, count: 1 });
    let findings: Finding[] = [];
    rosterDatabase({ diagnose_current: () => findings });
    const roster = useRosterStore.getState();
    findings = [short(day(1)), short(day(2))];
    await roster.changeDuty(2027, 1, 1, day(1), { kind: 'rest' });
    // The same shortage on two dates is one entry.
    expect(useRosterStore.getState().notice).toBe('up:1');
    findings = [];
    await roster.changeDuty(2027, 1, 1, day(1), null);
    expect(useRosterStore.getState().notice).toBe('down:1');

    for (let i = 0; i < 55; i += 1) await roster.changeDuty(2027, 1, 2, day(1 + (i % 28)), pattern(1));
    expect(useRosterStore.getState().undoStack).toHaveLength(50);
  });

  it('empties the undo stack when a roster is made, and counts its concerns', async () => {
    const { rows } = rosterDatabase({
      make_shift: () => {
        rows.set(cellKey(3, day(4)), { staffId: 3, date: day(4), kind: 'pattern', patternId: 2, fromMin: null, toMin: null, breakMin: null });
        return { before: [], after: [{ kind: 'short_staff', severity: 'warn', date: day(4) }], filled: 5, total: 6, elapsedMs: 3 };
      },
    });
    const roster = useRosterStore.getState();
    await roster.changeDuty(2027, 1, 1, day(1), { kind: 'rest' });
    await expect(roster.make(2027, 1)).resolves.toEqual({ concerns: 1, filled: 5, total: 6 });
    expect(useRosterStore.getState().making).toBe(false);
    expect(await useRosterStore.getState().undo(2027, 1)).toBe('none');
    expect(useRosterStore.getState().dutyOf(3, day(4))).toEqual(pattern(2));
  });

  it('turns duties of vanished patterns into own times', () => {
    useRosterStore.setState({
      assignments: new Map([[cellKey(1, day(1)), { staffId: 1, date: day(1), kind: 'pattern', patternId: 7, fromMin: null, toMin: null, breakMin: null }]]),
    });
    useRosterStore.getState().パターンが消えた([{ id: 7, name: '遅番', startMin: 1020, endMin: 1500, breakMin: 45, sortOrder: 1 }]);
    expect(useRosterStore.getState().dutyOf(1, day(1))).toEqual({ kind: 'custom', from: '17:00', to: '翌1:00', breakMin: 45 });
  });
});

// The reads after a write (diagnosis, labour-law report) on a clock of the test's own: a slow
// answer stays out until the clock is moved on.
describe('reading back after edits', () => {
  const short = (date: string): Finding => ({ kind: 'short_staff', severity: 'warn', date, roleId: 1, patternId: Number(date.slice(-2)) });
  const legalWith = (findings: Finding[]) => ({ findings, month: [], avgDetail: [], flexSkipped: false, no36: false });
  const late: Finding = { kind: 'legal_minor_night', severity: 'error', staffId: 1, date: day(20) };
  const flush = () => vi.advanceTimersByTimeAsync(0);
  const rest: CellDuty = { kind: 'rest' };

  // The n-th diagnosis and labour-law report answer with something of their own, to tell whose
  // answer the screen shows; `slow` gives the n-th call's delay (the delay is drawn as it is sent).
  function numbered(slow: (name: string, call: number) => number) {
    const count = { diagnose_current: 0, legal_report: 0 };
    const db = rosterDatabase(
      {
        diagnose_current: () => [short(day(++count.diagnose_current))],
        legal_report: () => legalWith(Array.from({ length: ++count.legal_report }, () => late)),
      },
      (name) => (name === 'diagnose_current' || name === 'legal_report' ? slow(name, count[name] + 1) : 0),
    );
    const names = () => db.fake.calls.map((c) => c.name);
    return { ...db, names };
  }

  it("sends the next edit's write while the last edit's diagnosis is still out, and undoes in order", async () => {
    vi.useFakeTimers();
    const { rows, names } = numbered(() => 1000);
    const roster = useRosterStore.getState();
    const first = roster.changeDuty(2027, 1, 1, day(1), rest);
    await flush();
    expect(names()).toEqual(['set_assignment', 'diagnose_current']);

    const second = roster.changeDuty(2027, 1, 1, day(2), pattern(1));
    const undone = roster.undo(2027, 1);
    await flush();
    // Neither waited for the diagnosis, which has not answered yet.
    expect(names()).toEqual(['set_assignment', 'diagnose_current', 'set_assignment', 'clear_assignment', 'diagnose_current']);

    await vi.advanceTimersByTimeAsync(5000);
    await Promise.all([first, second, undone]);
    expect(storeRows()).toEqual(sorted(rows));
    expect([...rows.keys()]).toEqual([cellKey(1, day(1))]);
    expect(useRosterStore.getState().undoStack).toHaveLength(1);
  });

  type Roster = ReturnType<typeof useRosterStore.getState>;
  it.each<[string, 'diagnose_current' | 'legal_report', (roster: Roster) => Promise<unknown>]>([
    ['a slow diagnosis of an earlier edit', 'diagnose_current', (r) => r.changeDuty(2027, 1, 1, day(2), rest)],
    ['a slow labour-law report of an earlier edit', 'legal_report', (r) => r.changeDuty(2027, 1, 1, day(2), rest)],
    ['a slow diagnosis of an edit before the month is loaded again', 'diagnose_current', (r) => r.loadMonth(2027, 1)],
  ])('drops %s that answers after a newer one', async (_case, slowCommand, newer) => {
    vi.useFakeTimers();
    // Only the first call of the slow command is slow.
    const { names } = numbered((name, call) => (name === slowCommand && call === 1 ? 1000 : 0));
    const roster = useRosterStore.getState();
    const first = roster.changeDuty(2027, 1, 1, day(1), rest);
    // The first read-back is out before the newer action starts.
    await flush();
    expect(names()).toContain(slowCommand);
    await newer(roster);
    const shown = { concerns: useRosterStore.getState().concerns, legal: useRosterStore.getState().legal };
    expect(shown.concerns).toEqual([short(day(2))]);

    await vi.advanceTimersByTimeAsync(5000);
    await first;
    expect(useRosterStore.getState().concerns).toBe(shown.concerns);
    expect(useRosterStore.getState().legal).toBe(shown.legal);
  });

  it('reads once after a burst of edits, even when the last of them fails', async () => {
    let sets = 0;
    const { fake } = rosterDatabase({
      set_assignment: () => (++sets === 5 ? fails('database is locked') : null),
      diagnose_current: [short(day(1)), short(day(2))],
    });
    const roster = useRosterStore.getState();
    const edits = [1, 2, 3, 4, 5].map((d) => roster.changeDuty(2027, 1, 1, day(d), rest));
    const outcomes = await Promise.allSettled(edits);
    expect(outcomes.map((o) => o.status)).toEqual(['fulfilled', 'fulfilled', 'fulfilled', 'fulfilled', 'rejected']);
    expect(fake.argsOf('diagnose_current')).toHaveLength(1);
    expect(fake.argsOf('legal_report')).toHaveLength(1);
    // The four that landed are told as one change.
    expect(useRosterStore.getState().concerns).toHaveLength(2);
    expect(useRosterStore.getState().notice).toBe('up:2');
  });

  it('passes a failed read-back to the one who edited, as the error line words it', async () => {
    rosterDatabase({ diagnose_current: fails('database is locked') });
    const roster = useRosterStore.getState();
    const failure = await roster.changeDuty(2027, 1, 1, day(1), rest).then(
      () => null,
      (error: unknown) => error,
    );
    expect(errorMessage(failure)).toBe(texts.err.busy);
    // The write itself stays: the cell shows what is stored.
    expect(roster.dutyOf(1, day(1))).toEqual(rest);
  });
});
