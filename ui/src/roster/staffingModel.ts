// The staffing rows' numbers and the breakdown's break times, from the core's per-day report.

import type { Assignment, DayStaffing, Id, Pattern, Role, SchedulingRules, Staff } from '../api/types';
import { defaultBreakStart } from '../lib/dates';
import { onRoster } from '../state/staffStore';

// "0" for nothing, the value when all agree, else the smallest and the largest.
export function rangeText(values: readonly number[]): string {
  if (values.length === 0) return '0';
  const low = Math.min(...values);
  const high = Math.max(...values);
  return low === high ? String(low) : `${low}〜${high}`;
}

export interface RoleCell {
  have: string;
  need: string;
  short: boolean;
}

// One role on one day: on a day judged by time bands the band counts vary, so the range is shown;
// on a day judged by patterns the seats add up.
export function roleCellOf(day: DayStaffing, roleId: Id): RoleCell {
  const entries = day.rows.flatMap((row) => row.roles.filter((r) => r.roleId === roleId));
  const have = entries.map((e) => e.have);
  const need = entries.map((e) => e.need);
  const sum = (list: number[]) => String(list.reduce((a, b) => a + b, 0));
  return {
    have: day.timed ? rangeText(have) : sum(have),
    need: day.timed ? rangeText(need) : sum(need),
    short: entries.some((e) => e.have < e.need),
  };
}

// The roles some day of the month needs anybody for, in the role list's order.
export function neededRoles(days: readonly DayStaffing[], roles: readonly Role[]): Role[] {
  const needed = new Set<Id>();
  for (const day of days) for (const row of day.rows) for (const r of row.roles) if (r.need > 0) needed.add(r.roleId);
  return roles.filter((role) => needed.has(role.id));
}

export interface BreakLine {
  staffId: Id;
  name: string;
  start: number;
  end: number;
}

// The break on a date of everyone on the roster, where the duty has one: a pattern's fixed break
// start when the rules give one, else the usual place in the middle of the duty. Duties still
// stored for people on leave or retired are left out, as the core's counts above leave them out.
export function breakLines(
  date: string,
  assignments: Iterable<Assignment>,
  patterns: readonly Pattern[],
  rules: SchedulingRules | null,
  staff: readonly Staff[],
): BreakLine[] {
  const people = onRoster(staff);
  const orderOf = new Map(people.map((s, i) => [s.id, i]));
  const lines: (BreakLine & { order: number })[] = [];
  for (const a of assignments) {
    if (a.date !== date || a.kind === 'rest') continue;
    const order = orderOf.get(a.staffId);
    if (order === undefined) continue;
    const member = people[order]!;
    const pattern = a.patternId == null ? undefined : patterns.find((p) => p.id === a.patternId);
    const length = pattern?.breakMin ?? a.breakMin ?? 0;
    if (length === 0) continue;
    const fixed = pattern ? rules?.patternRules.find((r) => r.patternId === pattern.id)?.breakStartMin : null;
    const start =
      fixed ??
      defaultBreakStart(pattern?.startMin ?? a.fromMin ?? 0, pattern?.endMin ?? a.toMin ?? 0, length);
    lines.push({ staffId: a.staffId, name: member.name, start, end: start + length, order });
  }
  return lines.sort((x, y) => x.order - y.order).map(({ order: _order, ...line }) => line);
}
