// What the roster grid shows, worked out from the stores' records: a cell's look and mark, a
// person's month totals, the day counts, the whole-month column width. Plain functions; the
// components only lay the answers out.

import type { Assignment, DayWish, Id, Pattern } from '../api/types';
import { formatMinutes, parseTime } from '../lib/dates';
import { texts } from '../lib/texts';
import { cellKey, dutyOfAssignment, type CellDuty } from '../state/rosterStore';

export type CellLook = 'closed' | 'rest' | 'custom' | 'p1' | 'p2' | 'p3' | 'must' | 'prefer' | 'time' | 'empty';

export interface CellView {
  look: CellLook;
  text: string;
  title?: string;
}

export type PatternMap = ReadonlyMap<Id, Pattern>;

export const patternMapOf = (patterns: readonly Pattern[]): PatternMap => new Map(patterns.map((p) => [p.id, p]));

// Colour set 1, 2 or 3 of a pattern by its id; negative ids fall in the same three sets.
export function patternColour(patternId: Id): 1 | 2 | 3 {
  const c = ((patternId % 3) + 3) % 3;
  return c === 1 ? 1 : c === 2 ? 2 : 3;
}

export const patternSpan = (p: Pattern) => texts.format.time(formatMinutes(p.startMin), formatMinutes(p.endMin));

const closedCell: CellView = { look: 'closed', text: texts.cell.closed };
const restCell: CellView = { look: 'rest', text: texts.cell.rest };
const mustCell: CellView = { look: 'must', text: texts.cell.rest, title: texts.wishes.legendMust };
const preferCell: CellView = { look: 'prefer', text: texts.cell.rest, title: texts.wishes.legendPrefer };
const emptyCell: CellView = { look: 'empty', text: '' };

// A month holds many cells of few patterns: each pattern's look is worked out once.
const patternCells = new WeakMap<Pattern, CellView>();

function patternCell(pattern: Pattern): CellView {
  let view = patternCells.get(pattern);
  if (!view) {
    view = { look: `p${patternColour(pattern.id)}`, text: pattern.name.charAt(0), title: `${pattern.name} ${patternSpan(pattern)}` };
    patternCells.set(pattern, view);
  }
  return view;
}

export function cellView(
  open: boolean,
  assignment: Assignment | undefined,
  wish: DayWish | undefined,
  patterns: PatternMap,
): CellView {
  if (!open) return closedCell;
  const duty = dutyOfAssignment(assignment);
  if (duty?.kind === 'rest') return restCell;
  if (duty?.kind === 'custom') return { look: 'custom', text: texts.cell.customMark, title: texts.format.time(duty.from, duty.to) };
  if (duty?.kind === 'pattern') {
    const pattern = patterns.get(duty.patternId);
    if (!pattern) return { look: `p${patternColour(duty.patternId)}`, text: texts.cell.unknown };
    return patternCell(pattern);
  }
  if (wish?.kind === 'must_rest') return mustCell;
  if (wish?.kind === 'prefer_rest') return preferCell;
  if (wish?.kind === 'time') {
    const span = texts.format.time(formatMinutes(wish.fromMin), formatMinutes(wish.toMin));
    return { look: 'time', text: texts.cell.timeMark, title: `${texts.wishes.legendTime} ${span}` };
  }
  return emptyCell;
}

export const isWorking = (duty: CellDuty) => duty !== null && duty.kind !== 'rest';

// Paid minutes of one duty: a gone pattern, or own times that do not read, count nothing.
export function dutyMinutesOf(duty: CellDuty, patterns: PatternMap): number {
  if (duty === null || duty.kind === 'rest') return 0;
  if (duty.kind === 'pattern') {
    const p = patterns.get(duty.patternId);
    return p ? Math.max(0, p.endMin - p.startMin - p.breakMin) : 0;
  }
  const from = parseTime(duty.from);
  const to = parseTime(duty.to);
  if (from === null || to === null) return 0;
  return Math.max(0, to - from - duty.breakMin);
}

export interface PersonTotals {
  days: number;
  hours: number;
  longestRun: number;
}

export function personTotals(assignments: readonly (Assignment | undefined)[], patterns: PatternMap): PersonTotals {
  let days = 0;
  let minutes = 0;
  let run = 0;
  let longestRun = 0;
  for (const a of assignments) {
    const duty = dutyOfAssignment(a);
    if (isWorking(duty)) {
      days += 1;
      minutes += dutyMinutesOf(duty, patterns);
      run += 1;
      longestRun = Math.max(longestRun, run);
    } else {
      run = 0;
    }
  }
  return { days, hours: Math.round(minutes / 60), longestRun };
}

// A run of seven working days or more is one the manager must see.
export const LONG_RUN = 7;

// People with a working duty per day, over the rows shown; closed days count 0.
export function workingCounts(rows: readonly (readonly (Assignment | undefined)[])[], open: readonly boolean[]): number[] {
  return open.map((isOpen, d) => {
    if (!isOpen) return 0;
    let n = 0;
    for (const row of rows) if (isWorking(dutyOfAssignment(row[d]))) n += 1;
    return n;
  });
}

// Day width of the whole-month view: the days share what the name column leaves, never below 30.
export function wholeMonthCellWidth(areaWidth: number, nameWidth: number, days: number): number {
  if (days <= 0) return 30;
  return Math.max(30, Math.floor((areaWidth - nameWidth) / days));
}

// Where the popover is first put for a clicked cell: right of it and below, kept off the far edges.
export function popoverAnchor(
  rect: { right: number; bottom: number },
  viewport: { width: number; height: number },
): { x: number; y: number } {
  return { x: Math.min(rect.right + 6, viewport.width - 250), y: Math.min(rect.bottom + 4, viewport.height - 290) };
}

// The measured panel pushed back into the window, 8 px from every edge where it fits; at the
// bottom it also stays above `bottomBand`, the strip a toast may cover.
export function clampIntoWindow(
  x: number,
  y: number,
  size: { width: number; height: number },
  viewport: { width: number; height: number },
  margin = 8,
  bottomBand = 0,
): { left: number; top: number } {
  return {
    left: Math.max(margin, Math.min(x, viewport.width - size.width - margin)),
    top: Math.max(margin, Math.min(y, viewport.height - bottomBand - size.height - margin)),
  };
}

// One person's cells of the month, by day index.
export interface RowSlice {
  assignments: readonly (Assignment | undefined)[];
  wishes: readonly (DayWish | undefined)[];
}

const sameItems = <T>(a: readonly T[] | undefined, b: readonly T[]) =>
  a !== undefined && a.length === b.length && a.every((item, i) => item === b[i]);

// Each shown person's cells, cut from the month's map and wish list. A person whose cells hold the
// very same records as before keeps the very same lists, so that a row drawn from them is not
// drawn again after an edit elsewhere.
export function sliceRows(
  staffIds: readonly Id[],
  dates: readonly string[],
  assignments: ReadonlyMap<string, Assignment>,
  wishes: readonly DayWish[],
  previous?: ReadonlyMap<Id, RowSlice>,
): Map<Id, RowSlice> {
  const wishAt = new Map<string, DayWish>();
  for (const w of wishes) {
    const key = cellKey(w.staffId, w.date);
    if (!wishAt.has(key)) wishAt.set(key, w);
  }
  const slices = new Map<Id, RowSlice>();
  for (const id of staffIds) {
    // Each cell's key is made once for both maps, and a month without wishes looks none up.
    const keys = dates.map((date) => cellKey(id, date));
    const a = keys.map((key) => assignments.get(key));
    const w = keys.map((key) => (wishAt.size === 0 ? undefined : wishAt.get(key)));
    const before = previous?.get(id);
    const keptA = before && sameItems(before.assignments, a) ? before.assignments : a;
    const keptW = before && sameItems(before.wishes, w) ? before.wishes : w;
    slices.set(id, before && keptA === before.assignments && keptW === before.wishes ? before : { assignments: keptA, wishes: keptW });
  }
  return slices;
}
