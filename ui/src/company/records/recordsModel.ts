// What the records tab and its editors read out of the snapshot and the work report, and the
// checks of what the user typed. Plain functions: nothing here draws or keeps state.

import type { Basis, Id, Person, Snapshot, WorkBlock, WorkDay } from '../../api/types';
import { formatMinutes, parseTime } from '../../lib/dates';
import { isWholeWithin, latestMinute, plainNumberText } from '../../lib/numbers';
import { texts } from '../../lib/texts';

const a = texts.companyActual;
const c = texts.companyCost;

// The report is asked again for every new document revision: an answer for another key belongs
// to a state the screen no longer shows.
export const reportKey = (year: number, month: number, basis: Basis, revision: number) =>
  `${year}-${month}-${basis}-${revision}`;

export const blockMinutes = (block: Pick<WorkBlock, 'fromMin' | 'toMin' | 'breakMin'>) =>
  block.toMin - block.fromMin - block.breakMin;

// The people of the grid: the active ones and anyone the month's report has a row for (a retired
// person who still worked), narrowed to the names holding the filter text.
export function recordsPeople(snapshot: Snapshot, days: readonly WorkDay[], filter: string): Person[] {
  const withRows = new Set(days.map((d) => d.personId));
  return snapshot.people.filter(
    (p) => (p.staff.status === 'active' || withRows.has(p.staff.id)) && (filter === '' || p.staff.name.includes(filter)),
  );
}

// A member of the store, or someone who worked or was planned there this month.
export function belongsTo(person: Person, days: readonly WorkDay[], storeId: Id): boolean {
  if (person.memberships.some((m) => m.storeId === storeId)) return true;
  return days.some(
    (d) =>
      d.personId === person.staff.id &&
      (d.blocks.some((b) => b.storeId === storeId) || d.planned.some((b) => b.storeId === storeId)),
  );
}

// The blocks a cell shows: all stores (null) or one.
export const blocksAt = (day: WorkDay | undefined, storeId: Id | null): WorkBlock[] =>
  (day?.blocks ?? []).filter((b) => storeId === null || b.storeId === storeId);

// Work minutes of the month and the dates with work: two stores on one date count one day.
export function monthTotal(days: readonly WorkDay[], personId: Id, storeId: Id | null): { minutes: number; days: number } {
  let minutes = 0;
  let worked = 0;
  for (const day of days) {
    if (day.personId !== personId) continue;
    const blocks = blocksAt(day, storeId).filter((b) => blockMinutes(b) >= 1);
    minutes += blocks.reduce((sum, b) => sum + blockMinutes(b), 0);
    if (blocks.length > 0) worked += 1;
  }
  return { minutes, days: worked };
}

// One block of the day editor as typed.
export interface BlockRow {
  block: WorkBlock;
  start: string;
  end: string;
  breakText: string;
  breakStart: string;
}

// The field texts of a block. After midnight "翌" and the hours past 24 once, so that the
// end of the longest day, 翌24:00, reads back as 2880.
export const rowOf = (block: WorkBlock): BlockRow => ({
  block,
  start: formatMinutes(block.fromMin),
  end: formatMinutes(block.toMin),
  breakText: String(block.breakMin),
  breakStart: formatMinutes(block.breakStartMin),
});

// The rows the editor starts with: the recorded blocks, else the planned ones.
export function startRows(day: WorkDay | undefined): BlockRow[] {
  const blocks = day?.recorded ? (day.actual?.blocks ?? []) : (day?.planned ?? []);
  return blocks.map(rowOf);
}

export const newRow = (storeId: Id): BlockRow =>
  rowOf({ storeId, label: a.defaultLabel, fromMin: 540, toMin: 1020, breakMin: 60, breakStartMin: 750 });

// The blocks to send, or the sentence of the first row that cannot be read. Only the shapes are
// checked here; the times' order, limits and overlaps are the core's to refuse.
export function blocksOf(rows: readonly BlockRow[]): WorkBlock[] | string {
  const blocks: WorkBlock[] = [];
  for (const row of rows) {
    const fromMin = parseTime(row.start);
    const toMin = parseTime(row.end);
    if (fromMin === null || toMin === null) return a.timeShape;
    const breakText = plainNumberText(row.breakText);
    const breakMin = breakText === '' ? 0 : Number(breakText);
    if (!isWholeWithin(breakMin, 0, latestMinute)) return a.breakShape;
    const breakStartMin = breakMin === 0 ? fromMin : parseTime(row.breakStart);
    if (breakStartMin === null) return a.timeShape;
    blocks.push({
      storeId: row.block.storeId,
      label: row.block.label === '' ? a.defaultLabel : row.block.label,
      fromMin,
      toMin,
      breakMin,
      breakStartMin,
    });
  }
  return blocks;
}

export interface WageForm {
  hourlyWage: string;
  monthlyWage: string;
  commuteFee: string;
  allowance: string;
}

export const wageFields = [
  ['hourlyWage', c.hourlyWage],
  ['monthlyWage', c.monthlyWage],
  ['commuteFee', c.commuteFee],
  ['allowance', c.allowance],
] as const;

export type Wages = { [K in keyof WageForm]: number | null };

const amountText = (amount: number | null) => (amount === null ? '' : String(amount));

export const wageFormOf = (person: Person): WageForm => ({
  hourlyWage: amountText(person.staff.hourlyWage),
  monthlyWage: amountText(person.staff.monthlyWage),
  commuteFee: amountText(person.staff.commuteFee),
  allowance: amountText(person.staff.allowance),
});

// Empty is unset, 0 is zero yen; full-width digits count as digits, and anything else (a minus
// sign, a decimal point) is refused with the first such field's label.
export function wagesOf(form: WageForm): Wages | string {
  const wages: Partial<Wages> = {};
  for (const [key, label] of wageFields) {
    const text = plainNumberText(form[key]);
    if (text !== '' && !/^[0-9]+$/.test(text)) return c.wageShape(label);
    if (text !== '' && !isWholeWithin(Number(text))) return texts.check.wholeWithin(label);
    wages[key] = text === '' ? null : Number(text);
  }
  return wages as Wages;
}

export const lockedStores = (snapshot: Snapshot) => snapshot.stores.filter((s) => s.store.costLocked);

// How long the amounts stay open after the PINs were given.
export const unlockMs = 5 * 60 * 1000;
