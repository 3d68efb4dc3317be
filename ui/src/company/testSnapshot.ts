// A small company for the company screens' tests: two stores, three people, a few duties.

import type { Duty, Person, Snapshot, StoreView } from '../api/types';
import { testStore } from '../conditions/testStores';
import { blankStaffInput } from '../state/staffStore';

const rules = { openingHours: [], weekdayNeeds: [], profiles: [], dateNeeds: [], pairs: [], patternRules: [] };

export const storeView = (id: number, name: string, over: Partial<StoreView> = {}): StoreView => ({
  id,
  name,
  store: { ...testStore, name },
  roles: [],
  patterns: [],
  rules,
  needs: [],
  calendar: [],
  ...over,
});

export const person = (id: number, name: string, home: number, stores: number[], status = 'active'): Person => ({
  staff: { ...blankStaffInput, id, name, status, sortOrder: id },
  homeStoreId: home,
  memberships: stores.map((storeId) => ({ storeId, roleIds: [] })),
  maxMonthMinutes: null,
  maxEarlyCount: null,
  conditionsConfirmed: true,
});

export const duty = (over: Partial<Duty> & Pick<Duty, 'id' | 'personId' | 'storeId' | 'date'>): Duty => ({
  patternId: null,
  label: '個別',
  fromMin: 540,
  toMin: 1020,
  breakMin: 60,
  breakStartMin: 750,
  early: false,
  restAfter: 'none',
  locked: false,
  lateTask: null,
  ...over,
});

export function snapshotOf(over: Partial<Snapshot> = {}): Snapshot {
  return {
    revision: 4,
    stores: [storeView(1, '本店'), storeView(2, '駅前店')],
    people: [],
    duties: [],
    wishes: [],
    defaultTravelMinutes: 30,
    travel: [],
    earlyPatterns: [],
    planningPolicy: {
      enabled: false,
      restDaysPerBlock: 0,
      maxConsecutive: 0,
      balanceShifts: false,
      mixGrades: false,
      assignLateTasks: false,
      shiftClasses: [],
      people: [],
    },
    issues: [],
    summaries: [],
    coverage: [],
    history: [],
    ...over,
  };
}
