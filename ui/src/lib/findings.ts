// Turns the core's bare findings into what the user reads: repeats of one problem on several
// dates merge into one entry with a count, entries sort by importance, and each is worded with
// the names of the people, roles, patterns and groups it concerns.

import type { Finding } from '../api/types';
import { formatMinutes, weekdayOf } from './dates';
import { findingTexts, type FindingFormatter } from './findingTexts';
import { texts } from './texts';

export interface FindingEntry {
  f: Finding;
  n: number;
}

export interface Named {
  id: number;
  name: string;
}

export interface NamingContext {
  staff: readonly Named[];
  roles: readonly Named[];
  patterns: readonly Named[];
  coverage: readonly Named[];
}

// Kinds whose findings are one entry whatever their other fields.
const mergeOnce: ReadonlySet<string> = new Set(['legal_no_36']);

export const findingRank: Readonly<Record<string, number>> = {
  not_started_yet: 0,
  no_weekday: 0,
  no_day_at_all: 0,
  no_shift_at_all: 0,
  no_one_for_role: 0,
  coverage_no_one: 0,
  capacity_short: 1,
  role_capacity_short: 1,
  no_candidate_day_role: 2,
  coverage_no_candidate: 2,
  no_candidate_pattern: 3,
  short_staff: 4,
  coverage_short: 4,
  hard_broken: 5,
  closed_day_shift: 5,
  outside_hours: 5,
  outside_time_wish: 5,
  overlap_prev_day: 5,
};

const rankOf = (kind: string) => findingRank[kind] ?? 6;

const keyPart = (value: unknown) => (value == null ? '' : String(value));

export function groupFindings(findings: readonly Finding[]): FindingEntry[] {
  const entries: FindingEntry[] = [];
  const byKey = new Map<string, FindingEntry>();
  for (const f of findings) {
    let key: string | null;
    if (mergeOnce.has(f.kind)) {
      key = `once:${f.kind}`;
    } else if (f.date == null) {
      key = null;
    } else {
      key = [f.kind, f.staffId, f.roleId, f.patternId, f.groupId, f.fromMin, f.toMin, f.otherStaffId]
        .map(keyPart)
        .join('#');
    }
    const seen = key === null ? undefined : byKey.get(key);
    if (seen) {
      seen.n += 1;
      continue;
    }
    const entry = { f, n: 1 };
    entries.push(entry);
    if (key !== null) byKey.set(key, entry);
  }
  return entries;
}

export function orderFindings(entries: readonly FindingEntry[]): FindingEntry[] {
  const value = (e: FindingEntry) => 2 * rankOf(e.f.kind) + (e.f.severity === 'blocking' ? 0 : 1);
  // Array.prototype.sort is stable: equal values keep their order.
  return [...entries].sort((a, b) => value(a) - value(b));
}

// "5月3日（日）" for a date text; the empty text for none; anything else as it is.
export function findingDateLabel(date: string | null | undefined): string {
  if (date == null || date === '') return '';
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return date;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  return texts.format.date(month, day, texts.format.weekdays[weekdayOf(year, month, day)] ?? '');
}

const nameOf = (list: readonly Named[], id: number | null | undefined) =>
  id == null ? '' : (list.find((r) => r.id === id)?.name ?? '');

export function findingText(f: Finding, context: NamingContext, n = 1): string {
  const own = findingTexts[f.kind];
  const many = n > 1 ? findingTexts[`${f.kind}_many`] : undefined;
  const formatter: FindingFormatter = many ?? own ?? findingTexts.unknown!;
  const count = f.count ?? 0;
  const count2 = f.count2 ?? 0;
  return formatter({
    times: n,
    period: `${formatMinutes(f.fromMin)}〜${formatMinutes(f.toMin)}`,
    otherStaff: (f.otherStaffId != null ? nameOf(context.staff, f.otherStaffId) : '') || '相手の方',
    date: findingDateLabel(f.date),
    staff: nameOf(context.staff, f.staffId),
    role: nameOf(context.roles, f.roleId),
    pattern: nameOf(context.patterns, f.patternId),
    group: nameOf(context.coverage, f.groupId),
    count,
    count2,
    hours: texts.format.hours(count),
    hours2: texts.format.hours(count2),
    time: f.count == null ? '' : formatMinutes(f.count),
    time2: f.count2 == null ? '' : formatMinutes(f.count2),
    months: f.months ?? 0,
  });
}
