// What the staff form checks and sends, apart from how it looks: dates typed as three boxes,
// times typed as text, whole numbers, and the days a person is shown as able to work.

import type { Id, Staff, StaffInput, TimeRange } from '../api/types';
import { daysInMonth, hasWeekday, parseTime } from '../lib/dates';
import { isWholeWithin, plainNumberText } from '../lib/numbers';
import { nameLengthOk } from '../lib/staffName';
import { texts } from '../lib/texts';
import type { AssignmentMap } from '../state/rosterStore';

export interface DateTexts {
  year: string;
  month: string;
  day: string;
}

// What the form holds besides the record itself: the two dates as three boxes each and the
// common hours as typed.
export interface FormTexts {
  birthday: DateTexts;
  startedOn: DateTexts;
  from: string;
  to: string;
}

const emptyDate: DateTexts = { year: '', month: '', day: '' };

// "2000-02-09" gives 2000 / 2 / 9: the boxes show the numbers as a person writes them.
export function dateTexts(date: string | null | undefined): DateTexts {
  const match = date ? /^(\d{1,4})-(\d{1,2})-(\d{1,2})$/.exec(date) : null;
  if (!match) return emptyDate;
  return { year: String(Number(match[1])), month: String(Number(match[2])), day: String(Number(match[3])) };
}

// Full-width digits typed through the input method count as digits.
const digits = plainNumberText;

const filled = (t: DateTexts): [string, string, string] => [digits(t.year), digits(t.month), digits(t.day)];

// All three empty, or a real day of a year 1900 to 2200.
export function dateTextsValid(t: DateTexts): boolean {
  const parts = filled(t);
  if (parts.every((p) => p === '')) return true;
  if (!parts.every((p) => /^\d+$/.test(p))) return false;
  const [year, month, day] = [Number(parts[0]), Number(parts[1]), Number(parts[2])];
  return year >= 1900 && year <= 2200 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

// The date text the core keeps, or null unless all three boxes are filled.
export function dateFromTexts(t: DateTexts): string | null {
  const parts = filled(t);
  if (parts.some((p) => p === '')) return null;
  const [year, month, day] = [Number(parts[0]), Number(parts[1]), Number(parts[2])];
  return `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

// A number box: empty is "not set".
export function numberOrNull(text: string): number | null {
  return text.trim() === '' ? null : Number(text);
}

const wholeNumberFields = [
  ['desiredDays', texts.staffForm.desiredDays],
  ['desiredHours', texts.staffForm.desiredHours],
  ['maxConsecutive', texts.staffForm.maxConsecutive],
  ['hourlyWage', texts.staffForm.hourlyWage],
  ['monthlyWage', texts.staffForm.monthlyWage],
  ['commuteFee', texts.staffForm.commuteFee],
  ['allowance', texts.staffForm.allowance],
] as const satisfies readonly (readonly [keyof StaffInput, string])[];

// The first reason the record cannot be saved, in the order the manager reads the form; null
// when it can. `storedName` is the name the person was saved with (null for a new person). The
// status question comes after this and is the caller's.
export function staffFormProblem(record: StaffInput, t: FormTexts, storedName: string | null): string | null {
  // Measured as it will be sent: trimmed.
  if (!nameLengthOk(record.name.trim(), storedName)) return texts.check.nameTooLong;
  if (!dateTextsValid(t.birthday)) return texts.check.badBirthday;
  if (!dateTextsValid(t.startedOn)) return texts.check.badStartedOn;
  const from = t.from.trim() === '' ? null : parseTime(t.from);
  const to = t.to.trim() === '' ? null : parseTime(t.to);
  if ((t.from.trim() !== '' && from === null) || (t.to.trim() !== '' && to === null)) return texts.check.timeShape;
  // The core refuses this too; saying it here keeps the form's details open on the two boxes.
  if (from !== null && to !== null && to <= from) return texts.check.endBeforeStart;
  for (const [field] of wholeNumberFields) {
    const value = record[field];
    if (value !== null && !Number.isInteger(value)) return texts.check.wholeNumber;
  }
  // Beyond the core's bounds the save would fail with no word of which field is wrong. A
  // negative number is the core's to refuse, with its own sentence.
  for (const [field, label] of wholeNumberFields) {
    const value = record[field];
    if (value !== null && !isWholeWithin(Math.abs(value))) return texts.check.wholeWithin(label);
  }
  return null;
}

// The record as `save_staff` takes it.
export function staffInputToSave(record: StaffInput, t: FormTexts): StaffInput {
  const time = (text: string) => (text.trim() === '' ? null : parseTime(text));
  return {
    ...record,
    name: record.name.trim(),
    birthday: dateFromTexts(t.birthday),
    startedOn: dateFromTexts(t.startedOn),
    availableFrom: time(t.from),
    availableTo: time(t.to),
  };
}

// What "use the common setting" means for each weekday in the hours editor: the common hours on
// the days the person can work (the whole day where a time is missing or unreadable), nothing on
// the others.
export function commonWeekHours(availableWeekdays: number, from: string, to: string): TimeRange[][] {
  const start = parseTime(from) ?? 0;
  const parsedEnd = parseTime(to);
  const end = parsedEnd === null ? 1440 : Math.min(parsedEnd, 1440);
  return Array.from({ length: 7 }, (_, day) => (hasWeekday(availableWeekdays, day) ? [{ startMin: start, endMin: end }] : []));
}

// The weekdays the list shows as workable: a weekday's own hours, where set, win over the mask.
export function shownWeekdays(staff: Pick<StaffInput, 'availableWeekdays' | 'weeklyHours'>): number {
  let mask = staff.availableWeekdays & 127;
  (staff.weeklyHours ?? []).slice(0, 7).forEach((entry, day) => {
    if (entry === null || entry === undefined) return;
    mask = entry.length > 0 ? mask | (1 << day) : mask & ~(1 << day);
  });
  return mask;
}

export const hasOwnWeekHours = (staff: Pick<StaffInput, 'weeklyHours'>) =>
  (staff.weeklyHours ?? []).some((entry) => entry !== null && entry !== undefined);

// The person's duties in the loaded month: rest days are not duties.
export function dutyCount(assignments: AssignmentMap, staffId: Id | null): number {
  if (staffId === null) return 0;
  let count = 0;
  for (const a of assignments.values()) if (a.staffId === staffId && a.kind !== 'rest') count += 1;
  return count;
}

// A record from the list, as the form edits it: without the list's own order field.
export function staffToInput(staff: Staff): StaffInput {
  const { sortOrder: _order, ...input } = staff;
  return { ...input, roleIds: [...input.roleIds] };
}
