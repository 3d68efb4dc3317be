// Puts the month and staff stores in a known state for the conditions tests, without the loads.

import type { Pattern, Role, SchedulingRules, Staff, Store } from '../api/types';
import { useMonthStore } from '../state/monthStore';
import type { FakeTable } from '../test/fakeBridge';
import { blankStaffInput, useStaffStore } from '../state/staffStore';

export const testStore: Store = {
  name: 'テスト店',
  openWeekdays: 0b1111110,
  openFrom: 600,
  openTo: 1320,
  costLocked: false,
  setupStep: 9,
  hasPin: false,
};

export const testPatterns: Pattern[] = [
  { id: 1, name: '早番', startMin: 540, endMin: 1080, breakMin: 60, sortOrder: 1 },
  { id: 2, name: '遅番', startMin: 1020, endMin: 1320, breakMin: 0, sortOrder: 2 },
];

export const testRoles: Role[] = [
  { id: 1, name: 'ホール', sortOrder: 1, active: true },
  { id: 2, name: 'キッチン', sortOrder: 2, active: true },
];

export const testStaff: Staff[] = [
  { ...blankStaffInput, id: 3, name: '青木', sortOrder: 1 },
  { ...blankStaffInput, id: 7, name: '佐藤', sortOrder: 2 },
];

export function seedStores(over: { rules?: SchedulingRules | null; patterns?: Pattern[] } = {}) {
  useMonthStore.setState({
    year: 2027,
    month: 1,
    store: testStore,
    patterns: over.patterns ?? testPatterns,
    rules: over.rules ?? null,
    schedulingDraft: null,
    calendar: [],
    coverage: [],
    loaded: true,
    error: null,
  });
  useStaffStore.setState({ roles: testRoles, staff: testStaff, loaded: true, error: null });
}

// What MonthStore.load asks, answered from the seeded state.
export const loadAnswers: FakeTable = {
  get_store: testStore,
  list_patterns: testPatterns,
  list_coverage_groups: [],
  list_calendar: [],
  list_wishes: [],
  build_plan_input: { year: 2027, month: 1, days: [], roles: [], patterns: [], needs: [], rules: { openingHours: [], weekdayNeeds: [], profiles: [], dateNeeds: [], pairs: [], patternRules: [] } },
};
