// The month's roster as the grid shows it: the assignments, their concerns and labour-law report,
// the undo stack and the change notice. Every write of the roster (edits, undo, making, carrying
// over, loading a month) runs through one queue in the order the user asked for it, and each
// reads the map its predecessor left: two quick edits, or an edit and an undo, can never work on
// the same stale copy or record a wrong "before".
//
// What an edit or an undo reads back afterwards (the diagnosis and the labour-law report) runs
// outside that queue: the next edit's write goes out as soon as the one before has landed, and
// never waits for a diagnosis that takes the core hundreds of milliseconds on a large month.

import { create } from 'zustand';
import { isRerouted } from '../api/bridge';
import {
  carryLastMonth,
  clearAssignment,
  diagnoseCurrent,
  legalReport,
  listAssignments,
  makeShift,
  setAssignment,
} from '../api/commands';
import type { Assignment, Finding, Id, LegalReport, MakeShiftResult, Pattern } from '../api/types';
import { formatMinutes, parseTime } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { groupFindings, orderFindings } from '../lib/findings';
import { texts } from '../lib/texts';
import { whenConditionsChange } from './conditionsChanged';
import { attachRoster, useMonthStore } from './monthStore';
import { Generation, SerialQueue } from './queue';

export type CellDuty =
  | null
  | { kind: 'rest' }
  | { kind: 'custom'; from: string; to: string; breakMin: number }
  | { kind: 'pattern'; patternId: Id };

export interface CellChange {
  staffId: Id;
  date: string;
  duty: CellDuty;
  overMustRest?: boolean;
}

export interface UndoEntry {
  staffId: Id;
  date: string;
  before: Assignment | null;
}

export type Notice = `up:${number}` | `down:${number}` | 'same' | 'undone';

export type AssignmentMap = ReadonlyMap<string, Assignment>;

export const UNDO_LIMIT = 50;

export const cellKey = (staffId: Id, date: string) => `${staffId}#${date}`;

export const monthKey = (year: number, month: number) => `${year}-${month}`;

// Why the duties of the month could not be read, while they are still not in; else null.
export function loadFailureOf(state: Pick<RosterState, 'loadedMonth' | 'loadFailure'>, year: number, month: number): string | null {
  const key = monthKey(year, month);
  return state.loadFailure?.month === key && state.loadedMonth !== key ? state.loadFailure.text : null;
}

// An edit handed in whose write has not landed yet: what its cell is to hold, and which edit
// it is (a later edit of the same cell takes the cell over).
export interface PendingEdit {
  record: Assignment | null;
  edit: number;
}

export interface RosterState {
  view: 'normal' | 'whole-month';
  showRole: boolean;
  // What the core holds, as far as the page knows: everything asked of the core about the
  // roster (its reports, the cost) follows this map.
  assignments: AssignmentMap;
  // The cells of edits handed in and not yet written, by cell key.
  pendingEdits: ReadonlyMap<string, PendingEdit>;
  // What the grid shows: `assignments` with the pending edits laid over it, so that a choice
  // shows in its cell at once rather than after the core's write; null while nothing is pending.
  // A write that fails takes its cells back to what is stored.
  shown: AssignmentMap | null;
  // The month whose duties `assignments` holds ("2027-1"), or null before the first load lands:
  // what is shown about a month's roster waits until it is this month's.
  loadedMonth: string | null;
  // The month whose duties could not be read, and the sentence saying why; null once a month's
  // duties are in. Nothing is counted for that month until they are.
  loadFailure: { month: string; text: string } | null;
  concerns: Finding[];
  legal: LegalReport | null;
  dismissed: boolean;
  making: boolean;
  highlight: { staffId: Id; dayIndex: number } | null;
  undoStack: UndoEntry[][];
  notice: Notice | null;

  setView(view: 'normal' | 'whole-month'): void;
  toggleRole(): void;
  setHighlight(target: { staffId: Id; dayIndex: number } | null): void;
  dismissConcerns(): void;
  setNotice(notice: Notice | null): void;
  canUndo(): boolean;
  hasAnyShift(): boolean;
  dutyOf(staffId: Id, date: string): CellDuty;
  loadMonth(year: number, month: number): Promise<void>;
  refreshConcerns(year: number, month: number): Promise<void>;
  refreshLegal(year: number, month: number): Promise<void>;
  changeDuty(year: number, month: number, staffId: Id, date: string, duty: CellDuty, overMustRest?: boolean): Promise<void>;
  changeMany(year: number, month: number, changes: CellChange[]): Promise<void>;
  undo(year: number, month: number): Promise<'ok' | 'none'>;
  make(year: number, month: number): Promise<MadeSummary>;
  carry(year: number, month: number): Promise<MadeSummary>;
  パターンが消えた(removed: Pattern[]): void;
}

export interface MadeSummary {
  concerns: number;
  filled: number;
  total: number;
}

export function assignmentOf(staffId: Id, date: string, duty: CellDuty, overMustRest = false): Assignment | null {
  if (duty === null) return null;
  const base = { staffId, date };
  switch (duty.kind) {
    case 'rest':
      return { ...base, kind: 'rest', patternId: null, fromMin: null, toMin: null, breakMin: null, overMustRest: false };
    case 'custom':
      return {
        ...base,
        kind: 'custom',
        patternId: null,
        fromMin: parseTime(duty.from),
        toMin: parseTime(duty.to),
        breakMin: duty.breakMin,
        overMustRest,
      };
    case 'pattern':
      return { ...base, kind: 'pattern', patternId: duty.patternId, fromMin: null, toMin: null, breakMin: null, overMustRest };
  }
}

export function dutyOfAssignment(a: Assignment | undefined): CellDuty {
  if (!a) return null;
  if (a.kind === 'rest') return { kind: 'rest' };
  if (a.kind === 'custom') return { kind: 'custom', from: formatMinutes(a.fromMin), to: formatMinutes(a.toMin), breakMin: a.breakMin ?? 0 };
  return a.patternId == null ? null : { kind: 'pattern', patternId: a.patternId };
}

const mapOf = (rows: Assignment[]): Map<string, Assignment> => new Map(rows.map((a) => [cellKey(a.staffId, a.date), a]));

// The grid's map: what is stored, with the edits on their way laid over it.
export const shownAssignments = (state: Pick<RosterState, 'assignments' | 'shown'>): AssignmentMap => state.shown ?? state.assignments;

function overlaid(stored: AssignmentMap, pending: ReadonlyMap<string, PendingEdit>): AssignmentMap | null {
  if (pending.size === 0) return null;
  const map = new Map(stored);
  for (const [key, { record }] of pending) {
    if (record) map.set(key, record);
    else map.delete(key);
  }
  return map;
}

let editsHandedIn = 0;

export const groupedCount = (findings: readonly Finding[]) => orderFindings(groupFindings(findings)).length;

// What the toolbar counts, the change toast compares and the made dialog reports: the grouped
// concerns and the labour-law findings together, so the three never disagree.
export const concernCountOf = (concerns: readonly Finding[], legal: LegalReport | null) =>
  groupedCount(concerns) + groupFindings(legal?.findings ?? []).length;

const writes = new SerialQueue();
const monthLoads = new Generation();

// The reads after a write take a number; a write that starts, a month load and a made roster
// take a newer one, and an answer lands only while its number is the newest. An answer about a
// roster that has changed since it was asked for is thrown away, never shown over a newer one.
const reads = new Generation();

// A read-back of one month's roster. After an edit it tells the change in concerns ("notice");
// after an undo or a refresh it only shows them ("quiet").
interface ReadBack {
  year: number;
  month: number;
  kind: 'notice' | 'quiet';
}

// A read-back a write still owes: a burst of edits reads once, after the last of them, so that
// the core works through the writes first instead of diagnosing rosters already gone.
let owed: ReadBack | null = null;
let reading: { token: number; what: ReadBack } | null = null;

// The roster is about to change: what is being read of it no longer counts, and is owed again.
function supersedeReads() {
  if (reading && reads.isCurrent(reading.token)) owed ??= reading.what;
  reads.next();
}

// The roster now holds what the core answered itself (a load, a made roster): nothing is owed.
function readsSettled() {
  reads.next();
  owed = null;
}

// Sends one cell back to what `before` held.
const restore = (entry: UndoEntry) =>
  entry.before ? setAssignment(entry.before) : clearAssignment(entry.staffId, entry.date);

export const useRosterStore = create<RosterState>()((set, get) => {
  // Every change of the stored map or of the pending edits goes through here, so that what the
  // grid shows is always the two together.
  function put(partial: Partial<RosterState>) {
    if (partial.assignments === undefined && partial.pendingEdits === undefined) {
      set(partial);
      return;
    }
    const state = get();
    set({ ...partial, shown: overlaid(partial.assignments ?? state.assignments, partial.pendingEdits ?? state.pendingEdits) });
  }

  async function concernsOf(year: number, month: number, map: AssignmentMap): Promise<Finding[]> {
    return map.size > 0 ? diagnoseCurrent(year, month) : [];
  }

  async function legalOf(year: number, month: number, map: AssignmentMap): Promise<LegalReport | null> {
    return map.size > 0 ? legalReport(year, month, 'plan') : null;
  }

  async function loadNow(year: number, month: number) {
    // The diagnosis waits for the duties: a month without any has nothing to find fault with,
    // and asking the core to diagnose it anyway costs it a planning input built for nothing.
    const map = mapOf(await listAssignments(year, month));
    // The labour-law report goes out right behind the diagnosis and lands with it and the duties:
    // the toolbar's count of concerns is then part of the grid's first drawing, and the toolbar
    // does not rearrange itself (moving its buttons under the pointer) a moment after the grid
    // has shown. A report that fails leaves the month shown and the failure to the caller.
    const concernsAsked = concernsOf(year, month, map);
    const legalAsked = legalOf(year, month, map).then(
      (legal) => ({ ok: true as const, legal }),
      (failure: unknown) => ({ ok: false as const, failure }),
    );
    const concerns = await concernsAsked;
    const legal = await legalAsked;
    readsSettled();
    put({
      assignments: map,
      loadedMonth: monthKey(year, month),
      loadFailure: null,
      concerns,
      ...(legal.ok && { legal: legal.legal }),
      dismissed: false,
      highlight: null,
      undoStack: [],
    });
    if (!legal.ok) throw legal.failure;
  }

  // Reads the diagnosis and the labour-law report of the roster as it stands, one after the
  // other: a write handed in meanwhile reaches the core before the second. Both land together,
  // so the toolbar's count and the notice speak of the same roster. A failure is passed on only
  // while the answer would still have counted.
  async function readBack(what: ReadBack, dismiss = false): Promise<void> {
    const { year, month, kind } = what;
    const token = reads.next();
    reading = { token, what };
    try {
      const map = get().assignments;
      const concerns = await concernsOf(year, month, map);
      if (!reads.isCurrent(token)) return;
      const legal = await legalOf(year, month, map);
      if (!reads.isCurrent(token)) return;
      if (kind === 'quiet') {
        set({ concerns, legal, ...(dismiss && { dismissed: false }) });
        return;
      }
      // Against the count on screen: with reads folded together, one notice tells the whole burst.
      const d = concernCountOf(concerns, legal) - concernCountOf(get().concerns, get().legal);
      set({
        concerns,
        legal,
        dismissed: d > 0 ? false : get().dismissed,
        notice: d > 0 ? `up:${d}` : d < 0 ? `down:${-d}` : 'same',
      });
    } catch (failure) {
      if (reads.isCurrent(token)) throw failure;
    } finally {
      if (reading?.token === token) reading = null;
    }
  }

  // Runs a task in the write queue, then, outside it, the read-back the roster owes, unless
  // another write already waits in the queue and will read for both. The caller hears of the
  // write's failure first; a failed read-back after a good write is its failure.
  async function thenReadBack<T>(task: () => Promise<T>): Promise<T> {
    const due: { what: ReadBack | null } = { what: null };
    const written = writes.run(async () => {
      try {
        return await task();
      } finally {
        if (owed && writes.pending <= 1) {
          due.what = owed;
          owed = null;
        }
      }
    });
    let value: T;
    try {
      value = await written;
    } catch (failure) {
      if (due.what) await readBack(due.what).catch(() => undefined);
      throw failure;
    }
    if (due.what) await readBack(due.what);
    return value;
  }

  async function makeWith(year: number, month: number, command: typeof makeShift): Promise<MadeSummary> {
    return writes.run(async () => {
      set({ making: true });
      try {
        const result: MakeShiftResult = await command(year, month);
        const map = mapOf(await listAssignments(year, month));
        readsSettled();
        put({
          assignments: map,
          loadedMonth: monthKey(year, month),
          loadFailure: null,
          concerns: result.after,
          dismissed: false,
          highlight: null,
          undoStack: [],
        });
        const legal = await legalOf(year, month, map);
        set({ legal });
        return {
          concerns: concernCountOf(result.after, legal),
          filled: result.filled,
          total: result.total,
        };
      } finally {
        set({ making: false });
      }
    });
  }

  return {
    view: 'normal',
    showRole: true,
    assignments: new Map(),
    pendingEdits: new Map(),
    shown: null,
    loadedMonth: null,
    loadFailure: null,
    concerns: [],
    legal: null,
    dismissed: false,
    making: false,
    highlight: null,
    undoStack: [],
    notice: null,

    setView: (view) => set({ view }),
    toggleRole: () => set({ showRole: !get().showRole }),
    setHighlight: (highlight) => set({ highlight }),
    dismissConcerns: () => set({ dismissed: true }),
    setNotice: (notice) => set({ notice }),
    canUndo: () => get().undoStack.length > 0,
    hasAnyShift: () => get().assignments.size > 0,
    dutyOf: (staffId, date) => dutyOfAssignment(shownAssignments(get()).get(cellKey(staffId, date))),

    loadMonth(year, month) {
      const token = monthLoads.next();
      return thenReadBack(async () => {
        // A month asked for after this one will be loaded anyway; this one would only flash.
        if (!monthLoads.isCurrent(token)) return;
        const key = monthKey(year, month);
        // Asking again takes the failure away, so that the answer is seen to come anew.
        if (get().loadFailure?.month === key) set({ loadFailure: null });
        try {
          await loadNow(year, month);
        } catch (failure) {
          if (get().loadedMonth !== key) set({ loadFailure: { month: key, text: errorMessage(failure) } });
          throw failure;
        }
      });
    },

    // In the line with the edits, unlike the read-back after one: an edit handed in meanwhile
    // waits, so that its notice is told against the list read here, not against the one before
    // the wishes or the conditions changed. An edit's read-back still owed is folded in.
    refreshConcerns(year, month) {
      return writes.run(async () => {
        // A month on its way in reads its concerns itself.
        if (get().loadedMonth !== monthKey(year, month)) return;
        supersedeReads();
        const edit = owed?.kind === 'notice' ? owed : null;
        owed = null;
        await readBack(edit ?? { year, month, kind: 'quiet' }, true);
      });
    },

    refreshLegal: (year, month) => readBack({ year, month, kind: 'quiet' }),

    changeDuty(year, month, staffId, date, duty, overMustRest = false) {
      return get().changeMany(year, month, [{ staffId, date, duty, overMustRest }]);
    },

    changeMany(year, month, changes) {
      // The cells show the choice from now on, until the write below has landed or failed.
      const edit = ++editsHandedIn;
      const keys = changes.map((change) => cellKey(change.staffId, change.date));
      const records = changes.map((change) => assignmentOf(change.staffId, change.date, change.duty, change.overMustRest ?? false));
      const pending = new Map(get().pendingEdits);
      keys.forEach((key, i) => pending.set(key, { record: records[i]!, edit }));
      put({ pendingEdits: pending });
      // Takes this edit's cells off the pending ones (a later edit of a cell keeps it), together
      // with what its write left stored.
      const settle = (stored: Partial<RosterState> = {}) => {
        const rest = new Map(get().pendingEdits);
        for (const key of keys) if (rest.get(key)?.edit === edit) rest.delete(key);
        put({ ...stored, pendingEdits: rest });
      };
      return thenReadBack(async () => {
        supersedeReads();
        const copy = new Map(get().assignments);
        const done: UndoEntry[] = [];
        try {
          for (const [i, change] of changes.entries()) {
            const key = keys[i]!;
            const entry: UndoEntry = { staffId: change.staffId, date: change.date, before: copy.get(key) ?? null };
            const record = records[i]!;
            if (record) await setAssignment(record);
            else await clearAssignment(change.staffId, change.date);
            if (record) copy.set(key, record);
            else copy.delete(key);
            done.push(entry);
          }
        } catch (failure) {
          // The cells show what is stored again at once; what landed is taken back below.
          settle();
          let rollbackFailure: unknown = null;
          for (const entry of [...done].reverse()) {
            try {
              await restore(entry);
            } catch (error) {
              rollbackFailure ??= error;
            }
          }
          if (rollbackFailure !== null) {
            try {
              await loadNow(year, month);
            } catch {
              // The sentence below already says the screen was redrawn from what is stored.
            }
            useMonthStore.setState({
              error: `${texts.replace.rollbackFailed}（${errorMessage(rollbackFailure)}）`,
            });
          }
          throw failure;
        }
        settle({ assignments: copy, undoStack: [...get().undoStack, done].slice(-UNDO_LIMIT) });
        owed = { year, month, kind: 'notice' };
      });
    },

    undo(year, month) {
      return thenReadBack(async () => {
        const stack = get().undoStack;
        const last = stack[stack.length - 1];
        if (!last) return 'none' as const;
        supersedeReads();
        const map = new Map(get().assignments);
        try {
          for (const entry of [...last].reverse()) {
            await restore(entry);
            const key = cellKey(entry.staffId, entry.date);
            if (entry.before) map.set(key, entry.before);
            else map.delete(key);
          }
        } catch (failure) {
          // The cells already put back stay shown as stored; the change set stays on the stack,
          // and undoing it again sends the same records once more.
          put({ assignments: map });
          throw failure;
        }
        put({ assignments: map, undoStack: stack.slice(0, -1) });
        owed = { year, month, kind: 'quiet' };
        return 'ok' as const;
      });
    },

    make: (year, month) => makeWith(year, month, makeShift),
    carry: (year, month) => makeWith(year, month, carryLastMonth),

    パターンが消えた(removed) {
      const byId = new Map(removed.map((p) => [p.id, p]));
      let changed = false;
      const map = new Map<string, Assignment>();
      for (const [key, a] of get().assignments) {
        const gone = a.kind === 'pattern' && a.patternId != null ? byId.get(a.patternId) : undefined;
        if (gone) {
          changed = true;
          map.set(key, { ...a, kind: 'custom', patternId: null, fromMin: gone.startMin, toMin: gone.endMin, breakMin: gone.breakMin });
        } else {
          map.set(key, a);
        }
      }
      if (changed) put({ assignments: map });
    },
  };
});

// A change of the staff, needs, patterns, calendar or rules reads the shown month's concerns again.
whenConditionsChange(async () => {
  // The company screen serves the conditions from its document: what changed is one of its
  // stores', not the roster held here.
  if (isRerouted()) return;
  const { year, month } = useMonthStore.getState();
  try {
    await useRosterStore.getState().refreshConcerns(year, month);
  } catch (failure) {
    useMonthStore.setState({ error: `${texts.concerns.refreshFailed}（${errorMessage(failure)}）` });
  }
});

// Always the store's current methods, even after a test puts its state back to the start.
attachRoster({
  loadMonth: (year, month) => useRosterStore.getState().loadMonth(year, month),
  パターンが消えた: (removed) => useRosterStore.getState().パターンが消えた(removed),
});
