// A small shop for the dialogs' tests: two active staff and one retired, two patterns, and the
// month of January 2027 loaded into the stores.

import type { Finding, Staff } from '../../api/types';
import { useMonthStore } from '../../state/monthStore';
import { monthKey, useRosterStore } from '../../state/rosterStore';
import { blankStaffInput, useStaffStore } from '../../state/staffStore';

export const person = (id: number, name: string, status = 'active'): Staff => ({
  ...blankStaffInput,
  id,
  name,
  status,
  sortOrder: id,
});

export const finding = (kind: string, fields: Partial<Finding> = {}): Finding => ({
  kind,
  severity: 'notice',
  staffId: null,
  roleId: null,
  patternId: null,
  groupId: null,
  date: null,
  day: null,
  fromMin: null,
  toMin: null,
  count: null,
  count2: null,
  ...fields,
});

export function seedWorld() {
  useStaffStore.setState({
    staff: [person(1, '佐藤'), person(2, '鈴木'), person(3, '高橋', 'retired')],
    roles: [{ id: 1, name: 'ホール', sortOrder: 1, active: true }],
    loaded: true,
    error: null,
  });
  useMonthStore.setState({
    year: 2027,
    month: 1,
    // Open every day but Wednesday.
    store: { name: 'テスト店', openWeekdays: 127 & ~(1 << 3), openFrom: 540, openTo: 1320, costLocked: false, setupStep: 9, hasPin: false },
    patterns: [
      { id: 1, name: '早番', startMin: 540, endMin: 1020, breakMin: 60, sortOrder: 1 },
      { id: 2, name: '遅番', startMin: 1020, endMin: 1320, breakMin: 0, sortOrder: 2 },
    ],
    coverage: [],
    calendar: [],
    wishes: [],
    rules: null,
    needByDay: Array.from({ length: 31 }, () => 3),
    loaded: true,
    error: null,
  });
  useRosterStore.setState({
    assignments: new Map(),
    loadedMonth: monthKey(2027, 1),
    concerns: [],
    legal: null,
    dismissed: false,
    highlight: null,
    undoStack: [],
    making: false,
  });
}
