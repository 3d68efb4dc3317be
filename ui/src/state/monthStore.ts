// The shown month and the store's conditions for it: what the roster, the conditions screen and
// the dialogs read of the store, its patterns, calendar, wishes and rules.

import { create } from 'zustand';
import {
  buildPlanInput,
  clearWish,
  getSchedulingRules,
  getStore,
  listCalendar,
  listCoverageGroups,
  listPatterns,
  listWishes,
  saveCalendarDay,
  saveNeedOverride,
  saveNeeds,
  saveSchedulingRules,
  saveStore,
  setWish,
} from '../api/commands';
import type {
  CalendarDay,
  CoverageGroup,
  DayWish,
  Id,
  NeedCell,
  NeedDayKind,
  Pattern,
  PlanDay,
  SchedulingRules,
  Store,
} from '../api/types';
import { daysInMonth, hasWeekday, isoDate, nextMonth, prevMonth, weekdayOf } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { conditionsChanged } from './conditionsChanged';
import { needByDayOf } from './needs';
import { Generation, SerialQueue } from './queue';

// The roster of the shown month, as far as a pattern's removal concerns it. The roster store sits
// above this one (it writes to this store's error line) and hands itself in when it is made, so
// that imports run one way; with no roster store there is no roster on screen to bring in line.
export interface RosterOfMonth {
  loadMonth(year: number, month: number): Promise<void>;
  パターンが消えた(removed: Pattern[]): void;
}

let roster: RosterOfMonth | null = null;

export function attachRoster(of: RosterOfMonth) {
  roster = of;
}

// The month after the current one by the local clock, taken once when the page loads.
export function firstShownMonth(now: Date = new Date()): { year: number; month: number } {
  return nextMonth(now.getFullYear(), now.getMonth() + 1);
}

// The month shown, kept for the window's session: reading the page again (after a refusal of a
// screen that was stale, a store switch or a restore) comes back to the month the manager was at
// rather than to the first one.
const keptMonthKey = 'nemorika.shownMonth';

export function keptMonth(): { year: number; month: number } | null {
  try {
    const kept = /^(\d{4})-(\d{1,2})$/.exec(window.sessionStorage.getItem(keptMonthKey) ?? '');
    if (!kept) return null;
    const [year, month] = [Number(kept[1]), Number(kept[2])];
    return year >= 2000 && year <= 2100 && month >= 1 && month <= 12 ? { year, month } : null;
  } catch {
    // Storage may be refused to the page: it then starts at the first month, as it always did.
    return null;
  }
}

function keepMonth(year: number, month: number) {
  try {
    window.sessionStorage.setItem(keptMonthKey, `${year}-${month}`);
  } catch {
    // As above: nothing kept, nothing lost but the convenience.
  }
}

export interface MonthState {
  year: number;
  month: number;
  store: Store | null;
  patterns: Pattern[];
  coverage: CoverageGroup[];
  calendar: CalendarDay[];
  wishes: DayWish[];
  rules: SchedulingRules | null;
  schedulingDraft: SchedulingRules | null;
  planDays: PlanDay[];
  needByDay: number[];
  loaded: boolean;
  error: string | null;

  load(): Promise<void>;
  reloadMonth(): Promise<void>;
  goPrevMonth(): Promise<void>;
  goNextMonth(): Promise<void>;
  saveStoreInfo(store: Store): Promise<void>;
  reloadPatterns(): Promise<void>;
  reloadCoverage(): Promise<void>;
  setDayKind(date: string, kind: string, note: string): Promise<void>;
  saveUsualNeeds(kind: NeedDayKind, cells: NeedCell[]): Promise<void>;
  saveDayNeeds(date: string, cells: NeedCell[]): Promise<void>;
  saveRules(rules: SchedulingRules): Promise<void>;
  setSchedulingDraft(rules: SchedulingRules | null): void;

  days(): number;
  dateOf(d: number): string;
  dayKindOf(d: number): string;
  isOpen(d: number): boolean;
  needOf(d: number): number;
  wishOf(staffId: Id, d: number): DayWish | undefined;

  cycleRestWish(staffId: Id, d: number): Promise<void>;
  setTimeWish(staffId: Id, d: number, fromMin: number, toMin: number): Promise<void>;
  removeWish(staffId: Id, d: number): Promise<void>;
}

// Every read of the month's own data (calendar, wishes, plan) takes a number; only the newest
// request may write what it read, so a slow answer for a month left behind never lands.
const monthReads = new Generation();
// Wish writes go to the core in the order the user made them.
const wishWrites = new SerialQueue();
let wishesNeedReread = false;

const restCycle: Record<string, 'prefer_rest' | 'must_rest' | null> = {
  prefer_rest: 'must_rest',
  must_rest: null,
};

const withoutWish = (wishes: DayWish[], staffId: Id, date: string) =>
  wishes.filter((w) => !(w.staffId === staffId && w.date === date));

// Whether the store's conditions (its store, patterns and rules) have come in: read, or held
// from before while the page reads them again.
export const conditionsInOf = (state: Pick<MonthState, 'loaded' | 'store'>): boolean => state.loaded || state.store !== null;

export const useMonthStore = create<MonthState>()((set, get) => {
  async function readMonth(year: number, month: number) {
    const [calendar, wishes, plan] = await Promise.all([
      listCalendar(year, month),
      listWishes(year, month),
      buildPlanInput(year, month),
    ]);
    return { calendar, wishes, plan };
  }

  const stillShown = (token: number, year: number, month: number) =>
    monthReads.isCurrent(token) && get().year === year && get().month === month;

  // A condition of the month is stored: the plan's needs are read again, then the roster's
  // concerns, which weigh the roster against them. The screen that saved waits for the needs only.
  async function conditionsStored() {
    await get().reloadMonth();
    void conditionsChanged();
  }

  // After a failed wish write, once no other wish write waits, what is stored replaces what the
  // screen guessed: a later click that did land is never wiped by the failed one's undoing.
  async function settleWishes() {
    if (!wishesNeedReread || wishWrites.pending > 1) return;
    wishesNeedReread = false;
    const { year, month } = get();
    try {
      const wishes = await listWishes(year, month);
      if (get().year === year && get().month === month && wishWrites.pending <= 1) set({ wishes });
    } catch (error) {
      set({ error: errorMessage(error) });
    }
  }

  function writeWish(write: () => Promise<unknown>, after: () => void): Promise<void> {
    return wishWrites.run(async () => {
      try {
        await write();
        after();
      } catch (error) {
        wishesNeedReread = true;
        set({ error: errorMessage(error) });
        throw error;
      } finally {
        await settleWishes();
      }
    });
  }

  return {
    ...(keptMonth() ?? firstShownMonth()),
    store: null,
    patterns: [],
    coverage: [],
    calendar: [],
    wishes: [],
    rules: null,
    schedulingDraft: null,
    planDays: [],
    needByDay: [],
    loaded: false,
    error: null,

    async load() {
      const { year, month } = get();
      const token = monthReads.next();
      try {
        const [store, patterns, coverage, rules, monthData] = await Promise.all([
          getStore(),
          listPatterns(),
          listCoverageGroups(),
          getSchedulingRules(),
          readMonth(year, month),
        ]);
        const fresh = stillShown(token, year, month);
        set({
          store,
          patterns,
          coverage,
          rules,
          ...(fresh && {
            calendar: monthData.calendar,
            wishes: monthData.wishes,
            planDays: monthData.plan.days,
            needByDay: needByDayOf(monthData.plan, rules),
          }),
          loaded: true,
          error: null,
        });
      } catch (error) {
        set({ loaded: true, error: errorMessage(error) });
      }
    },

    async reloadMonth() {
      const { year, month } = get();
      const token = monthReads.next();
      try {
        const { calendar, wishes, plan } = await readMonth(year, month);
        if (!stillShown(token, year, month)) return;
        set({
          calendar,
          wishes,
          planDays: plan.days,
          needByDay: needByDayOf(plan, get().rules ?? plan.rules),
          error: null,
        });
      } catch (error) {
        if (stillShown(token, year, month)) set({ error: errorMessage(error) });
      }
    },

    goPrevMonth() {
      set(prevMonth(get().year, get().month));
      return get().reloadMonth();
    },

    goNextMonth() {
      set(nextMonth(get().year, get().month));
      return get().reloadMonth();
    },

    async saveStoreInfo(store) {
      await saveStore(store);
      set({ store: await getStore() });
      await conditionsStored();
    },

    async reloadPatterns() {
      const before = get().patterns;
      const patterns = await listPatterns();
      set({ patterns });
      const gone = before.filter((old) => !patterns.some((p) => p.id === old.id));
      // A pattern's times and its removal change the needs of every day that uses it. A removal
      // also reads the roster again, and its concerns with it.
      if (gone.length === 0 || !roster) {
        await conditionsStored();
        return;
      }
      await get().reloadMonth();
      const { year, month } = get();
      try {
        await roster.loadMonth(year, month);
      } catch (error) {
        roster.パターンが消えた(gone);
        set({ error: errorMessage(error) });
      }
    },

    // The staffing rows and the make dialog's pre-check count coverage groups, so their month
    // input is read again with the groups.
    async reloadCoverage() {
      set({ coverage: await listCoverageGroups() });
      await conditionsStored();
    },

    // Every save that changes a day's needs or kind reads the month's planning input again: the
    // roster's count row and the make dialog count from it.
    async setDayKind(date, kind, note) {
      await saveCalendarDay(date, kind, note);
      await conditionsStored();
    },

    async saveUsualNeeds(kind, cells) {
      await saveNeeds(kind, cells);
      await conditionsStored();
    },

    async saveDayNeeds(date, cells) {
      await saveNeedOverride(date, cells);
      await conditionsStored();
    },

    async saveRules(rules) {
      const sentWith = get().schedulingDraft;
      await saveSchedulingRules(rules);
      // What was sent is what is stored now. Edits made while the save ran stay as the draft.
      const later = get().schedulingDraft;
      set({ rules, schedulingDraft: later === sentWith ? null : later });
      // The stored rules are read back with everything they are read with.
      await get().load();
      void conditionsChanged();
    },

    setSchedulingDraft(rules) {
      set({ schedulingDraft: rules });
    },

    days: () => daysInMonth(get().year, get().month),
    dateOf: (d) => isoDate(get().year, get().month, d + 1),
    dayKindOf(d) {
      const date = get().dateOf(d);
      return get().calendar.find((c) => c.date === date)?.kind ?? 'normal';
    },
    isOpen(d) {
      const { store, rules, year, month } = get();
      const kind = get().dayKindOf(d);
      if (kind === 'closed') return false;
      if (kind === 'open' || !store) return true;
      const weekday = weekdayOf(year, month, d + 1);
      const hours = rules?.openingHours[weekday];
      if (Array.isArray(hours)) return hours.length > 0;
      return hasWeekday(store.openWeekdays, weekday);
    },
    needOf: (d) => get().needByDay[d] ?? 0,
    wishOf(staffId, d) {
      const date = get().dateOf(d);
      return get().wishes.find((w) => w.staffId === staffId && w.date === date);
    },

    cycleRestWish(staffId, d) {
      const date = get().dateOf(d);
      const now = get().wishOf(staffId, d);
      const kind = now && Object.hasOwn(restCycle, now.kind) ? (restCycle[now.kind] ?? null) : 'prefer_rest';
      const rest = withoutWish(get().wishes, staffId, date);
      const wish: DayWish | null = kind && { staffId, date, kind, fromMin: null, toMin: null };
      // The new state shows at once; the core confirms it in the order of the clicks.
      set({ wishes: wish ? [...rest, wish] : rest });
      return writeWish(
        () => (wish ? setWish(wish) : clearWish(staffId, date)),
        () => undefined,
      );
    },

    setTimeWish(staffId, d, fromMin, toMin) {
      const date = get().dateOf(d);
      const wish: DayWish = { staffId, date, kind: 'time', fromMin, toMin };
      return writeWish(
        () => setWish(wish),
        () => set({ wishes: [...withoutWish(get().wishes, staffId, date), wish] }),
      );
    },

    removeWish(staffId, d) {
      const date = get().dateOf(d);
      return writeWish(
        () => clearWish(staffId, date),
        () => set({ wishes: withoutWish(get().wishes, staffId, date) }),
      );
    },
  };
});

useMonthStore.subscribe((now, before) => {
  if (now.year !== before.year || now.month !== before.month) keepMonth(now.year, now.month);
});
