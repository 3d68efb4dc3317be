import { describe, expect, it } from 'vitest';
import type { Assignment, DayStaffing, Pattern, Role, SchedulingRules, Staff, StaffingRow } from '../api/types';
import { blankStaffInput } from '../state/staffStore';
import { breakLines, neededRoles, rangeText, roleCellOf } from './staffingModel';

const row = (roles: [roleId: number, have: number, need: number][]): StaffingRow => ({
  startMin: 600,
  endMin: 720,
  patternId: null,
  need: 0,
  have: 0,
  missing: 0,
  roles: roles.map(([roleId, have, need]) => ({ roleId, have, need, staffIds: [] })),
});

const day = (timed: boolean, rows: StaffingRow[]): DayStaffing => ({
  day: 0,
  date: '2027-01-01',
  timed,
  need: 0,
  assigned: 0,
  missing: 0,
  rows,
  openingHours: null,
  profileName: null,
});

describe('role cells', () => {
  it.each([
    [[], '0'],
    [[2, 2], '2'],
    [[1, 2, 2], '1〜2'],
  ])('the range of %j is %s', (values, text) => {
    expect(rangeText(values)).toBe(text);
  });

  it('show ranges on a day judged by time bands and sums on a day judged by patterns', () => {
    const rows = [row([[5, 1, 1]]), row([[5, 2, 2], [6, 0, 1]]), row([[5, 2, 3]])];
    expect(roleCellOf(day(true, rows), 5)).toEqual({ have: '1〜2', need: '1〜3', short: true });
    expect(roleCellOf(day(false, rows), 5)).toEqual({ have: '5', need: '6', short: true });
    expect(roleCellOf(day(true, rows.slice(0, 2)), 5)).toEqual({ have: '1〜2', need: '1〜2', short: false });
    expect(roleCellOf(day(true, rows), 9)).toEqual({ have: '0', need: '0', short: false });
  });

  it('list only the roles needed on some day, in the role list’s order', () => {
    const roles: Role[] = [7, 6, 5, 4].map((id, i) => ({ id, name: `r${id}`, sortOrder: i, active: true }));
    const month = [day(true, [row([[5, 0, 1], [4, 1, 0]])]), day(false, [row([[7, 0, 2]])])];
    expect(neededRoles(month, roles).map((r) => r.id)).toEqual([7, 5]);
  });
});

describe('breakLines', () => {
  const patterns: Pattern[] = [
    { id: 1, name: '早番', startMin: 540, endMin: 1080, breakMin: 60, sortOrder: 0 },
    { id: 2, name: '遅番', startMin: 1020, endMin: 1320, breakMin: 0, sortOrder: 1 },
  ];
  const rules = { patternRules: [{ patternId: 3, breakStartMin: 700, restAfter: null }] } as unknown as SchedulingRules;
  const staff: Staff[] = [
    { ...blankStaffInput, id: 11, name: '佐藤', sortOrder: 0 },
    { ...blankStaffInput, id: 12, name: '鈴木', sortOrder: 1 },
  ];
  const a = (staffId: number, extra: Partial<Assignment>): Assignment => ({
    staffId,
    date: '2027-01-01',
    kind: 'pattern',
    patternId: null,
    fromMin: null,
    toMin: null,
    breakMin: null,
    ...extra,
  });

  it('places breaks by the pattern rule, else in the middle of the duty, skipping duties without one', () => {
    const rows = [
      a(12, { patternId: 1 }),
      a(11, { kind: 'custom', fromMin: 600, toMin: 900, breakMin: 30 }),
      a(13, { patternId: 2 }),
      a(14, { kind: 'rest' }),
      a(11, { date: '2027-01-02', patternId: 1 }),
    ];
    expect(breakLines('2027-01-01', rows, patterns, rules, staff)).toEqual([
      { staffId: 11, name: '佐藤', start: 735, end: 765 },
      { staffId: 12, name: '鈴木', start: 780, end: 840 },
    ]);
  });

  it('takes a fixed break start from the rules', () => {
    const withRule = [...patterns, { id: 3, name: '中番', startMin: 600, endMin: 1000, breakMin: 45, sortOrder: 2 }];
    expect(breakLines('2027-01-01', [a(11, { patternId: 3 })], withRule, rules, staff)).toEqual([
      { staffId: 11, name: '佐藤', start: 700, end: 745 },
    ]);
  });

  it('leaves out the duties still stored for people who are not on the roster', () => {
    // 鈴木 is on leave and listed; 99 is retired and not even listed. The core counts neither.
    const onLeave = staff.map((s) => (s.id === 12 ? { ...s, status: 'leave' } : s));
    const rows = [a(12, { patternId: 1 }), a(99, { patternId: 1 }), a(11, { patternId: 1 })];
    expect(breakLines('2027-01-01', rows, patterns, rules, onLeave)).toEqual([
      { staffId: 11, name: '佐藤', start: 780, end: 840 },
    ]);
  });
});
