// Dates, times of day, weekday masks and ages as the interface writes and reads them. Plain
// functions of numbers and texts; nothing here keeps state.

import { plainNumberText } from './numbers';

const weekdayChars = ['日', '月', '火', '水', '木', '金', '土'] as const;

// 0 = Sunday … 6 = Saturday, by Zeller's rule (January and February count as months 13 and 14
// of the year before).
export function weekdayOf(year: number, month: number, day: number): number {
  let y = year;
  let m = month;
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  const k = ((y % 100) + 100) % 100;
  const j = Math.floor(y / 100);
  const h = (day + Math.floor((13 * (m + 1)) / 5) + k + Math.floor(k / 4) + Math.floor(j / 4) + 5 * j) % 7;
  return (((h + 6) % 7) + 7) % 7;
}

export function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

export function daysInMonth(year: number, month: number): number {
  if (month === 2) return isLeapYear(year) ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

const pad2 = (n: number) => String(n).padStart(2, '0');

export function isoDate(year: number, month: number, day: number): string {
  return `${String(year).padStart(4, '0')}-${pad2(month)}-${pad2(day)}`;
}

export function weekdayName(year: number, month: number, dayIndex: number): string {
  return weekdayChars[weekdayOf(year, month, dayIndex + 1)] ?? '';
}

export function formatDate(month: number, day: number, weekday: string): string {
  return `${month}月${day}日（${weekday}）`;
}

export function dayLabel(year: number, month: number, dayIndex: number): string {
  return formatDate(month, dayIndex + 1, weekdayName(year, month, dayIndex));
}

export interface YearMonth {
  year: number;
  month: number;
}

export function prevMonth(year: number, month: number): YearMonth {
  return month === 1 ? { year: year - 1, month: 12 } : { year, month: month - 1 };
}

export function nextMonth(year: number, month: number): YearMonth {
  return month === 12 ? { year: year + 1, month: 1 } : { year, month: month + 1 };
}

const clockText = (minutes: number) => `${Math.floor(minutes / 60)}:${pad2(minutes % 60)}`;

// "9:00"; from 1440 on "翌" and the time of the next day (minus 1440 once: 2900 is 翌24:20).
export function formatMinutes(minutes: number | null | undefined): string {
  if (minutes == null) return '';
  return minutes >= 1440 ? `翌${clockText(minutes - 1440)}` : clockText(minutes);
}

// "H:MM" with one or two digits of hours up to 47, optionally after "翌" (adds 1440).
export function parseTime(text: string): number | null {
  let rest = plainNumberText(text);
  let offset = 0;
  if (rest.startsWith('翌')) {
    offset = 1440;
    rest = rest.slice(1);
  }
  const match = /^(\d{1,2}):(\d{2})$/.exec(rest);
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 47 || minutes > 59) return null;
  return hours * 60 + minutes + offset;
}

export const allWeekdays = 127;

export function hasWeekday(mask: number, day: number): boolean {
  return ((mask >> day) & 1) === 1;
}

export function toggleWeekday(mask: number, day: number): number {
  return mask ^ (1 << day);
}

function localToday(): YearMonth & { day: number } {
  const now = new Date();
  return { year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() };
}

// Whole years on `today` ("YYYY-MM-DD", the local date when absent); null for a text that is not
// a date or an age outside 0 to 129.
export function ageFromBirthday(birthday: string | null | undefined, today?: string): number | null {
  if (!birthday) return null;
  const match = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(birthday);
  if (!match) return null;
  const [by, bm, bd] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (bm < 1 || bm > 12 || bd < 1 || bd > 31) return null;
  let now = localToday();
  if (today) {
    const t = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(today);
    if (!t) return null;
    now = { year: Number(t[1]), month: Number(t[2]), day: Number(t[3]) };
  }
  let age = now.year - by;
  if (now.month < bm || (now.month === bm && now.day < bd)) age -= 1;
  return age < 0 || age > 129 ? null : age;
}

// For the company screens: "翌" from 1440 on, hours taken modulo 24 (2880 is 翌0:00).
export function formatClock(minutes: number): string {
  const prefix = minutes >= 1440 ? '翌' : '';
  return `${prefix}${Math.floor(minutes / 60) % 24}:${pad2(minutes % 60)}`;
}

// "1時間30分", "2時間", "0時間45分".
export function formatDuration(minutes: number): string {
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return m === 0 ? `${h}時間` : `${h}時間${m}分`;
}

export function dutyMinutes(duty: { startMin: number; endMin: number; breakMin: number }): number {
  return duty.endMin - duty.startMin - duty.breakMin;
}

// The break begins after half the working time, rounded down to a quarter hour; never before the
// start, never so late that it runs past the end.
export function defaultBreakStart(start: number, end: number, breakMin: number): number {
  const working = Math.max(0, end - start - breakMin);
  return Math.max(start, Math.min(end - breakMin, start + Math.floor(working / 30) * 15));
}

export { weekdayChars };
