// The arithmetic behind the time controls: which quarter hours a select offers, where a new range
// or band goes, how a weekday's mode follows its entry. Plain functions, so the controls stay thin.

import type { Id, TimeNeed, TimeRange } from '../api/types';
import { formatMinutes } from '../lib/dates';

export const dayEnd = 1440;
const step = 15;
// The latest start a new range or band may take: one quarter hour before midnight.
const lastStart = dayEnd - step;

export const defaultRange: Readonly<TimeRange> = Object.freeze({ startMin: 540, endMin: 1080 });

// Midnight at the end of a day reads "24:00", not "翌0:00": a band ends there, it does not start.
export function quarterLabel(minutes: number): string {
  return minutes === dayEnd ? '24:00' : formatMinutes(minutes);
}

// min, min+15, … up to max, plus the current value when it lies off that grid (a stored value is
// shown as it is, never moved), ascending.
export function quarterHourOptions(value: number, min = 0, max = dayEnd): number[] {
  const count = Math.floor((max - min) / step) + 1;
  const options = Array.from({ length: Math.max(0, count) }, (_, i) => min + i * step);
  if (!options.includes(value)) {
    options.push(value);
    options.sort((a, b) => a - b);
  }
  return options;
}

// A range added to a weekday follows the last one, an hour after its end.
export function nextRange(ranges: readonly TimeRange[], initial: TimeRange = defaultRange): TimeRange {
  const last = ranges.at(-1);
  if (!last) return { startMin: initial.startMin, endMin: initial.endMin };
  return { startMin: Math.min(last.endMin + 60, lastStart), endMin: Math.min(last.endMin + 240, dayEnd) };
}

export function newBand(startMin: number, endMin: number): TimeNeed {
  return { startMin, endMin, total: 1, roles: [] };
}

// A band added to a day starts where the last one ends and lasts three hours.
export function nextBand(bands: readonly TimeNeed[]): TimeNeed {
  const last = bands.at(-1);
  if (!last) return newBand(defaultRange.startMin, defaultRange.endMin);
  return newBand(Math.min(last.endMin, lastStart), Math.min(last.endMin + 180, dayEnd));
}

// A typed role count replaces the role's entry (moved to the end); zero or less drops it. The
// band's total never falls below what its roles add up to.
export function withRoleCount(band: TimeNeed, roleId: Id, count: number): TimeNeed {
  const others = (band.roles ?? []).filter((r) => r.roleId !== roleId);
  const roles = count > 0 ? [...others, { roleId, count }] : others;
  const sum = roles.reduce((total, r) => total + r.count, 0);
  return { ...band, total: Math.max(band.total, sum), roles };
}

export function copyBands(bands: readonly TimeNeed[]): TimeNeed[] {
  return bands.map((band) => ({ ...band, roles: (band.roles ?? []).map((r) => ({ ...r })) }));
}

export function copyRanges(ranges: readonly TimeRange[]): TimeRange[] {
  return ranges.map((range) => ({ ...range }));
}

// One weekday's hours: null follows the common setting, an empty list is closed, else the ranges.
export type WeekEntry = TimeRange[] | null;
export type WeekMode = 'common' | 'custom' | 'closed';

export function modeOf(entry: WeekEntry | undefined): WeekMode {
  if (entry == null) return 'common';
  return entry.length === 0 ? 'closed' : 'custom';
}

// The entry a weekday takes when its mode is chosen; "時間を指定" starts from the common hours
// when there are any.
export function entryForMode(mode: WeekMode, common: WeekEntry | undefined): WeekEntry {
  if (mode === 'common') return null;
  if (mode === 'closed') return [];
  return common && common.length > 0 ? copyRanges(common) : [{ ...defaultRange }];
}

// What the common setting is, as the row shows it greyed.
export function commonText(common: WeekEntry | undefined, closedLabel: string): string {
  if (common == null) return '時間制限なし';
  if (common.length === 0) return closedLabel;
  return common.map((r) => `${quarterLabel(r.startMin)}〜${quarterLabel(r.endMin)}`).join(' ／ ');
}

// Always seven entries; missing ones count as null.
export function sevenOf<T>(list: readonly (T | null | undefined)[]): (T | null)[] {
  return Array.from({ length: 7 }, (_, d) => list[d] ?? null);
}

// Monday first, Sunday last: the order of a week as the shop plans it.
export const weekOrder: readonly number[] = [1, 2, 3, 4, 5, 6, 0];
