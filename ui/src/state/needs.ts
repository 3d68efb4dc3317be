// The head count a day needs, as the roster's count rows and the month store show it.

import type { PlanInput, SchedulingRules, TimeNeed } from '../api/types';

function bandNeedsOf(rules: SchedulingRules | null, date: string, weekday: number): TimeNeed[] | null {
  if (!rules) return null;
  const dated = rules.dateNeeds.find((entry) => entry.date === date);
  // A profile applied to a date was copied into it then; the copy is what holds, as in the core.
  if (dated) return dated.needs ?? [];
  return rules.weekdayNeeds[weekday] ?? null;
}

// One count per plan day: closed days 0; days with time-band needs (an empty list counts as
// present) their largest band total; other days the sum of their need cells.
export function needByDayOf(plan: PlanInput, rules: SchedulingRules | null): number[] {
  const cellSums = new Map<number, number>();
  for (const need of plan.needs) cellSums.set(need.day, (cellSums.get(need.day) ?? 0) + need.count);
  return plan.days.map((day) => {
    if (!day.open) return 0;
    const bands = bandNeedsOf(rules, day.date, day.weekday);
    if (bands) return Math.max(0, ...bands.map((band) => band.total));
    return cellSums.get(day.index) ?? 0;
  });
}
