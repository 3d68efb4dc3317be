// The records screen's month (work reports on both bases, the labour-law report and the days
// corrected by hand) and how long the cost amounts stay open after a correct PIN.

import { create } from 'zustand';
import { checkPin, clearActual, legalReport, listActual, setActual, workReport } from '../api/commands';
import type { ActualWork, Basis, Id, LegalReport, WorkReport } from '../api/types';
import { Generation } from './queue';

export const RECORDS_UNLOCK_MS = 900_000;

export interface RecordsState {
  basis: Basis;
  report: WorkReport | null;
  planReport: WorkReport | null;
  legal: LegalReport | null;
  actuals: ActualWork[];
  loading: boolean;
  unlockedUntil: number;
  setBasis(basis: Basis): void;
  load(year: number, month: number): Promise<void>;
  saveActual(year: number, month: number, actual: ActualWork): Promise<void>;
  resetActual(year: number, month: number, staffId: Id, date: string): Promise<void>;
  actualOf(staffId: Id, date: string): ActualWork | undefined;
  isUnlocked(): boolean;
  unlock(pin: string): Promise<boolean>;
  touch(): void;
  lock(): void;
}

// When the month or the basis changes again before a load has answered, only the newest load
// may fill the screen.
const loads = new Generation();
let timer: ReturnType<typeof setTimeout> | null = null;

export const useRecordsStore = create<RecordsState>()((set, get) => {
  function rearm() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    const left = get().unlockedUntil - Date.now();
    if (left <= 0) return;
    timer = setTimeout(() => {
      timer = null;
      set({ unlockedUntil: 0 });
    }, left);
  }

  return {
    basis: 'actual',
    report: null,
    planReport: null,
    legal: null,
    actuals: [],
    loading: false,
    unlockedUntil: 0,

    setBasis: (basis) => set({ basis }),

    async load(year, month) {
      const token = loads.next();
      const { basis } = get();
      set({ loading: true });
      try {
        const [report, plan, actuals, legal] = await Promise.all([
          workReport(year, month, basis),
          basis === 'plan' ? null : workReport(year, month, 'plan'),
          listActual(year, month),
          legalReport(year, month, basis),
        ]);
        if (loads.isCurrent(token)) set({ report, planReport: plan ?? report, actuals, legal });
      } finally {
        if (loads.isCurrent(token)) set({ loading: false });
      }
    },

    async saveActual(year, month, actual) {
      await setActual(actual);
      await get().load(year, month);
    },

    async resetActual(year, month, staffId, date) {
      await clearActual(staffId, date);
      await get().load(year, month);
    },

    actualOf: (staffId, date) => get().actuals.find((a) => a.staffId === staffId && a.date === date),

    isUnlocked: () => Date.now() < get().unlockedUntil,

    async unlock(pin) {
      const ok = await checkPin(pin);
      if (ok) {
        set({ unlockedUntil: Date.now() + RECORDS_UNLOCK_MS });
        rearm();
      }
      return ok;
    },

    touch() {
      if (!get().isUnlocked()) return;
      set({ unlockedUntil: Date.now() + RECORDS_UNLOCK_MS });
      rearm();
    },

    lock() {
      set({ unlockedUntil: 0 });
      rearm();
    },
  };
});
