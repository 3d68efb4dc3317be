// The labour-law settings as the card edits them: one text (or null) per stored key, and the
// pairs of the keys that changed, checked, in the order the core stores them.

import type { LegalSettings, SettingPair } from '../api/types';
import { looseNumber, looseWhole } from '../lib/numbers';
import { texts } from '../lib/texts';

export const legalSettingKeys = [
  'daily_limit_min',
  'weekly_limit_min',
  'special_workplace',
  'week_start',
  'break_th1_min',
  'break_need1_min',
  'break_th2_min',
  'break_need2_min',
  'holiday_per_week',
  'legal_holiday_weekday',
  'night_from_min',
  'night_to_min',
  'has_36',
  'ot_month_limit_min',
  'ot_year_limit_min',
  'ot_month_over_count',
  'ot_year_start_month',
  'special_clause',
  'ot_year_special_min',
  'total_month_limit_min',
  'total_avg_limit_min',
  'total_avg_months',
  'ot_over_threshold_min',
  'rate_overtime',
  'rate_overtime_over',
  'rate_night',
  'rate_holiday',
  'minor_age',
  'flex_work',
] as const;

export type LegalKey = (typeof legalSettingKeys)[number];
export type LegalValues = Record<LegalKey, string | null>;

export const flagSettingKeys: ReadonlySet<string> = new Set(['special_workplace', 'has_36', 'special_clause', 'flex_work']);
export const rateSettingKeys: ReadonlySet<string> = new Set(['rate_overtime', 'rate_overtime_over', 'rate_night', 'rate_holiday']);

// The keys the card shows in hours while they are stored in minutes.
export const hourSettingKeys = [
  'daily_limit_min',
  'weekly_limit_min',
  'ot_month_limit_min',
  'ot_year_limit_min',
  'ot_year_special_min',
  'total_month_limit_min',
  'total_avg_limit_min',
  'ot_over_threshold_min',
] as const satisfies readonly LegalKey[];

export type HourKey = (typeof hourSettingKeys)[number];

const l = texts.legal;
const labels: Partial<Record<LegalKey, string>> = {
  daily_limit_min: l.dailyLimit,
  weekly_limit_min: l.weeklyLimit,
  week_start: l.weekStart,
  holiday_per_week: l.holidayPerWeek,
  legal_holiday_weekday: l.legalHolidayWeekday,
  night_from_min: texts.settings.nightTitle,
  night_to_min: texts.settings.nightTitle,
  ot_month_limit_min: l.otMonthLimit,
  ot_year_limit_min: l.otYearLimit,
  ot_month_over_count: l.otMonthOverCount,
  ot_year_start_month: l.otYearStart,
  ot_year_special_min: l.otYearSpecial,
  total_month_limit_min: l.totalMonthLimit,
  total_avg_limit_min: l.totalAvgLimit,
  ot_over_threshold_min: l.otOverThreshold,
  rate_overtime: l.rateOvertime,
  rate_overtime_over: l.rateOvertimeOver,
  rate_night: l.rateNight,
  rate_holiday: l.rateHoliday,
  minor_age: l.minorAge,
};

// The label a check names for a key.
export function legalSettingLabel(key: string): string {
  return labels[key as LegalKey] ?? l.title;
}

// has_36 → has36, daily_limit_min → dailyLimitMin.
export function camelKey(key: string): string {
  return key.replace(/_([a-z0-9])/g, (_, c: string) => c.toUpperCase());
}

export function legalSettingsToTexts(reply: LegalSettings): LegalValues {
  const values = {} as LegalValues;
  for (const key of legalSettingKeys) {
    const value = reply[camelKey(key)];
    values[key] = value == null ? null : typeof value === 'boolean' ? (value ? '1' : '0') : String(value);
  }
  return values;
}

// Numbers as people type them: full-width digits and points, blanks anywhere.
export const parseLooseNumber = looseNumber;
export const parseLooseWhole = looseWhole;

// Minutes shown as hours: 480 → "8", 450 → "7.5"; nothing for a value that is no number.
export function hoursText(minutes: string | null): string {
  if (minutes === null || minutes.trim() === '') return '';
  const value = Number(minutes);
  return Number.isFinite(value) ? String(value / 60) : '';
}

// The minutes a typed hours text stands for, or null while it is no number of at least 0.
export function minutesOfHours(text: string): number | null {
  const value = parseLooseNumber(text);
  return value === null || value < 0 ? null : Math.round(value * 60);
}

export type PairsOrError = { pairs: SettingPair[]; values: LegalValues } | { error: string };

// The pairs of one save and the values after it, or the sentence naming the first field to mend.
export function pairsToSave(
  saved: LegalValues,
  current: LegalValues,
  hourTexts: Partial<Record<HourKey, string>>,
): PairsOrError {
  for (const key of hourSettingKeys) {
    const text = hourTexts[key];
    if (text !== undefined && minutesOfHours(text) === null) {
      return { error: texts.settingsInput.numberShape(legalSettingLabel(key)) };
    }
  }
  const pairs: SettingPair[] = [];
  const values = { ...current };
  for (const key of legalSettingKeys) {
    const value = current[key];
    if (value === saved[key]) continue;
    if (value === null || flagSettingKeys.has(key)) {
      pairs.push([key, value]);
      continue;
    }
    const number = rateSettingKeys.has(key) ? parseLooseNumber(value) : parseLooseWhole(value);
    if (number === null || number < 0) return { error: texts.settingsInput.numberShape(legalSettingLabel(key)) };
    pairs.push([key, String(number)]);
    values[key] = String(number);
  }
  return { pairs, values };
}

export function sameValues(a: LegalValues, b: LegalValues): boolean {
  return legalSettingKeys.every((key) => a[key] === b[key]);
}
