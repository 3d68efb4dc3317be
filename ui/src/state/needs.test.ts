import { describe, expect, it } from 'vitest';
import type { PlanInput, SchedulingRules, TimeNeed } from '../api/types';
import { needByDayOf } from './needs';

const noRules: SchedulingRules = { openingHours: [], weekdayNeeds: [], profiles: [], dateNeeds: [], pairs: [], patternRules: [] };
const band = (total: number): TimeNeed => ({ startMin: 540, endMin: 600, total });

// One open Tuesday (weekday 2) whose need cells add up to 4.
const plan: PlanInput = {
  year: 2027,
  month: 1,
  days: [{ index: 0, date: '2027-01-05', weekday: 2, open: true, kind: 'normal', note: '' }],
  roles: [],
  patterns: [],
  needs: [
    { day: 0, roleId: 1, patternId: 1, count: 3 },
    { day: 0, roleId: 2, patternId: 1, count: 1 },
  ],
  rules: noRules,
};
const weekday = (needs: TimeNeed[] | null) => ({ ...noRules, weekdayNeeds: [null, null, needs, null, null, null, null] });

describe('the head count of a day with need cells', () => {
  it.each<[string, SchedulingRules | null, number]>([
    ['without rules: its cells', null, 4],
    ['without bands for its weekday: its cells', weekday(null), 4],
    ['with an empty band list for its weekday: none, the list is present', weekday([]), 0],
    ['with bands for its weekday: the largest band', weekday([band(2), band(5)]), 5],
    ['with an empty band list of its own date: none, whatever its weekday says', { ...weekday([band(5)]), dateNeeds: [{ date: '2027-01-05', profileId: null, needs: [] }] }, 0],
    ['with bands of its own date: the largest of those', { ...weekday([band(5)]), dateNeeds: [{ date: '2027-01-05', profileId: null, needs: [band(3)] }] }, 3],
  ])('%s', (_case, rules, expected) => {
    expect(needByDayOf(plan, rules)).toEqual([expected]);
  });
});
