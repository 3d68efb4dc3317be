// The scheduling rules as the editor handles them: one working document (the unsaved draft, else
// what is stored, else the empty document) and the edits that each return a new document. The
// core checks the document when it is saved; nothing here refuses what it would refuse.

import type { DateNeeds, Id, NeedProfile, PatternRule, SchedulingRules, Store, StaffPair, TimeNeed, TimeRange } from '../api/types';
import { hasWeekday } from '../lib/dates';
import { copyBands, dayEnd, defaultRange, newBand, sevenOf, type WeekEntry } from './timeEdits';

// Whether some head count of the needs has a fraction: the core reads counts as whole numbers and
// would refuse the save with no word of which field.
export function hasFractionalCount(rules: SchedulingRules): boolean {
  const lists = [...rules.weekdayNeeds, ...rules.dateNeeds.map((d) => d.needs), ...rules.profiles.map((p) => p.needs)];
  return lists.some((bands) =>
    (bands ?? []).some((band) => !Number.isInteger(band.total) || (band.roles ?? []).some((r) => !Number.isInteger(r.count))),
  );
}

export function emptySchedulingRules(): SchedulingRules {
  return { openingHours: [], weekdayNeeds: [], profiles: [], dateNeeds: [], pairs: [], patternRules: [] };
}

export function workingRules(draft: SchedulingRules | null, stored: SchedulingRules | null): SchedulingRules {
  return draft ?? stored ?? emptySchedulingRules();
}

// Changed means: the document would store something other than what is stored now.
export function rulesChanged(working: SchedulingRules, stored: SchedulingRules | null): boolean {
  return JSON.stringify(working) !== JSON.stringify(stored ?? emptySchedulingRules());
}

// The store's own hours per weekday: closed where it does not open, else one range from its
// opening to its closing time (none: the whole day), never past midnight.
export function commonHours(store: Store | null): TimeRange[][] {
  return Array.from({ length: 7 }, (_, d) => {
    if (!store || !hasWeekday(store.openWeekdays, d)) return [];
    return [{ startMin: store.openFrom ?? 0, endMin: Math.min(store.openTo ?? dayEnd, dayEnd) }];
  });
}

// A random identifier for a new profile. The page may run where randomUUID is missing (it needs a
// secure context), so the version-4 form is also made by hand from the same random source.
export function newProfileId(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6]! & 0x0f) | 0x40;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

// Ticking a weekday's box: one band per opening range, taken from the weekday's own hours, else
// the common ones, else 9:00 to 18:00.
export function bandsForWeekday(rules: SchedulingRules, common: WeekEntry[], weekday: number): TimeNeed[] {
  const own = rules.openingHours[weekday];
  const shared = common[weekday];
  const ranges = own && own.length > 0 ? own : shared && shared.length > 0 ? shared : [defaultRange];
  return ranges.map((r) => newBand(r.startMin, r.endMin));
}

export function withWeekdayNeeds(rules: SchedulingRules, weekday: number, needs: TimeNeed[] | null): SchedulingRules {
  const weekdayNeeds = sevenOf(rules.weekdayNeeds);
  weekdayNeeds[weekday] = needs;
  return { ...rules, weekdayNeeds };
}

// "この人数を月〜金にも使う": Monday to Friday each get their own copy.
export function copyToWorkdays(rules: SchedulingRules, weekday: number): SchedulingRules {
  const source = rules.weekdayNeeds[weekday] ?? [];
  const weekdayNeeds = sevenOf(rules.weekdayNeeds).map((needs, d) => (d >= 1 && d <= 5 ? copyBands(source) : needs));
  return { ...rules, weekdayNeeds };
}

export function newProfile(profiles: readonly NeedProfile[]): NeedProfile {
  return {
    id: newProfileId(),
    name: `人数パターン${profiles.length + 1}`,
    archived: false,
    needs: [newBand(defaultRange.startMin, defaultRange.endMin)],
  };
}

export function duplicateProfile(profile: NeedProfile): NeedProfile {
  return { id: newProfileId(), name: `${profile.name}のコピー`, archived: false, needs: copyBands(profile.needs) };
}

// Applying to a date copies the needs as they are now: later edits of the profile leave the date
// alone. By hand the date starts from one band of 9:00 to 18:00.
export function applyToDate(dateNeeds: readonly DateNeeds[], date: string, profile: NeedProfile | null): DateNeeds[] {
  const entry: DateNeeds = profile
    ? { date, profileId: profile.id, profileName: profile.name, needs: copyBands(profile.needs) }
    : { date, profileId: null, profileName: null, needs: [newBand(defaultRange.startMin, defaultRange.endMin)] };
  return [...dateNeeds.filter((d) => d.date !== date), entry].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

// The two staff ordered (smaller id first); null when the two already form a pair, in either scope.
export function addPair(pairs: readonly StaffPair[], first: Id, second: Id, sameDay: boolean): StaffPair[] | null {
  const staffA = Math.min(first, second);
  const staffB = Math.max(first, second);
  if (pairs.some((p) => p.staffA === staffA && p.staffB === staffB)) return null;
  return [...pairs, { staffA, staffB, sameDay }];
}

export const restAfterCodes = ['none', 'next_day', 'after_end'] as const;

// A changed setting replaces the pattern's rule (or the default one) and goes to the end.
export function withPatternRule(
  rules: readonly PatternRule[],
  patternId: Id,
  change: Partial<Pick<PatternRule, 'breakStartMin' | 'restAfter'>>,
): PatternRule[] {
  const before = rules.find((r) => r.patternId === patternId) ?? { patternId, breakStartMin: null, restAfter: 'none' };
  const rule: PatternRule = {
    patternId,
    breakStartMin: 'breakStartMin' in change ? (change.breakStartMin ?? null) : before.breakStartMin,
    restAfter: change.restAfter ?? before.restAfter,
  };
  return [...rules.filter((r) => r.patternId !== patternId), rule];
}
