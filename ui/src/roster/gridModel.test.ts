import { describe, expect, it } from 'vitest';
import type { Assignment, DayWish, Pattern } from '../api/types';
import {
  cellView,
  clampIntoWindow,
  patternColour,
  patternMapOf,
  personTotals,
  popoverAnchor,
  sliceRows,
  wholeMonthCellWidth,
  workingCounts,
} from './gridModel';

const early: Pattern = { id: 1, name: '早番', startMin: 540, endMin: 1080, breakMin: 60, sortOrder: 0 };
const late: Pattern = { id: 2, name: '遅番', startMin: 1020, endMin: 1320, breakMin: 30, sortOrder: 1 };
const patterns = patternMapOf([early, late]);

const on = (kind: string, extra: Partial<Assignment> = {}): Assignment => ({
  staffId: 7,
  date: '2027-01-05',
  kind,
  patternId: null,
  fromMin: null,
  toMin: null,
  breakMin: null,
  ...extra,
});
const pattern = (id: number) => on('pattern', { patternId: id });
const custom = (fromMin: number, toMin: number, breakMin = 0) => on('custom', { fromMin, toMin, breakMin });
const rest = on('rest');
const wish = (kind: string, fromMin: number | null = null, toMin: number | null = null): DayWish => ({
  staffId: 7,
  date: '2027-01-05',
  kind,
  fromMin,
  toMin,
});

describe('cellView', () => {
  it.each([
    ['a closed day, whatever it holds', false, pattern(1), wish('must_rest'), { look: 'closed', text: '-' }],
    ['rest', true, rest, wish('must_rest'), { look: 'rest', text: '休' }],
    ['own times past midnight', true, custom(540, 1500), undefined, { look: 'custom', text: '★', title: '9:00〜翌1:00' }],
    ['a pattern', true, pattern(2), undefined, { look: 'p2', text: '遅', title: '遅番 17:00〜22:00' }],
    ['a pattern that is gone', true, pattern(4), undefined, { look: 'p1', text: '？' }],
    ['a pattern duty without pattern, with a wish', true, on('pattern'), wish('prefer_rest'), { look: 'prefer', text: '休', title: 'できれば休み' }],
    ['must rest', true, undefined, wish('must_rest'), { look: 'must', text: '休', title: '必ず休み' }],
    ['a time wish', true, undefined, wish('time', 600, 900), { look: 'time', text: '時', title: '時間の希望 10:00〜15:00' }],
    ['nothing', true, undefined, undefined, { look: 'empty', text: '' }],
  ])('%s', (_, open, assignment, dayWish, expected) => {
    expect(cellView(open, assignment, dayWish, patterns)).toEqual(expected);
  });

  it('gives patterns the colour of their id modulo 3, also for ids below zero', () => {
    expect([1, 2, 3, 4, 5, 6, -1, -2].map(patternColour)).toEqual([1, 2, 3, 1, 2, 3, 2, 1]);
  });
});

describe('personTotals', () => {
  it('counts working days and paid hours; own times past midnight and a gone pattern', () => {
    // 22:00 to 翌2:00 with an hour's break is 3 hours; the gone pattern 4 is a working day of 0 hours.
    const month = [pattern(1), custom(1320, 1560, 60), rest, pattern(4), undefined, pattern(2)];
    expect(personTotals(month, patterns)).toEqual({ days: 4, hours: 8 + 3 + 0 + 5, longestRun: 2 });
  });

  it('rounds the month total, not each day', () => {
    // 4.5 + 4.5 hours
    expect(personTotals([custom(540, 810), custom(540, 810)], patterns).hours).toBe(9);
  });

  it.each([
    [6, 6],
    [7, 7],
  ])('%i days in a row give a longest run of %i', (days, run) => {
    const month = [rest, ...Array.from({ length: days }, () => pattern(1)), undefined, pattern(1)];
    expect(personTotals(month, patterns).longestRun).toBe(run);
  });
});

describe('workingCounts', () => {
  it('counts working duties of the shown rows, and nothing on closed days', () => {
    const rows = [
      [pattern(1), rest, custom(540, 600)],
      [pattern(2), pattern(1), undefined],
    ];
    expect(workingCounts(rows, [true, true, false])).toEqual([2, 1, 0]);
    expect(workingCounts([], [true, false])).toEqual([0, 0]);
  });
});

describe('layout numbers', () => {
  it('shares the width left by the names among the days, never below 30 px', () => {
    expect(wholeMonthCellWidth(1100, 130, 31)).toBe(31);
    expect(wholeMonthCellWidth(900, 130, 31)).toBe(30);
    expect(wholeMonthCellWidth(1366, 130, 28)).toBe(44);
  });

  it('puts the popover right of and below the cell, off the far edges', () => {
    const viewport = { width: 1366, height: 800 };
    expect(popoverAnchor({ right: 300, bottom: 200 }, viewport)).toEqual({ x: 306, y: 204 });
    expect(popoverAnchor({ right: 1300, bottom: 780 }, viewport)).toEqual({ x: 1116, y: 510 });
  });

  it('keeps the measured panel 8 px inside the window', () => {
    const viewport = { width: 1100, height: 640 };
    const size = { width: 240, height: 400 };
    expect(clampIntoWindow(1000, 500, size, viewport)).toEqual({ left: 852, top: 232 });
    expect(clampIntoWindow(-20, 3, size, viewport)).toEqual({ left: 8, top: 8 });
    expect(clampIntoWindow(100, 100, size, viewport)).toEqual({ left: 100, top: 100 });
    // Taller than the window: the top edge wins.
    expect(clampIntoWindow(100, 100, { width: 240, height: 700 }, viewport).top).toBe(8);
  });

  it('keeps the panel’s bottom above the toast’s band, and its top edge still wins', () => {
    const viewport = { width: 1366, height: 800 };
    const size = { width: 240, height: 300 };
    // 800 − 96 − 300 − 8: the bottom edge ends 8 px above the band.
    expect(clampIntoWindow(400, 600, size, viewport, 8, 96).top).toBe(396);
    expect(clampIntoWindow(400, 100, size, viewport, 8, 96).top).toBe(100);
    expect(clampIntoWindow(400, 600, { width: 240, height: 760 }, viewport, 8, 96).top).toBe(8);
  });
});

describe('sliceRows', () => {
  const dates = ['2027-01-01', '2027-01-02'];
  const a1 = { ...pattern(1), staffId: 1, date: '2027-01-01' };
  const a2 = { ...pattern(2), staffId: 2, date: '2027-01-02' };
  const w2 = { ...wish('must_rest'), staffId: 2, date: '2027-01-01' };

  it('cuts each person’s cells by day', () => {
    const slices = sliceRows([1, 2], dates, new Map([['1#2027-01-01', a1], ['2#2027-01-02', a2]]), [w2]);
    expect(slices.get(1)).toEqual({ assignments: [a1, undefined], wishes: [undefined, undefined] });
    expect(slices.get(2)).toEqual({ assignments: [undefined, a2], wishes: [w2, undefined] });
  });

  it('keeps the very same slice for a person whose cells did not change', () => {
    const first = sliceRows([1, 2], dates, new Map([['1#2027-01-01', a1], ['2#2027-01-02', a2]]), [w2]);
    const changed = { ...a2, kind: 'rest', patternId: null };
    const second = sliceRows([1, 2], dates, new Map([['1#2027-01-01', a1], ['2#2027-01-02', changed]]), [w2], first);
    expect(second.get(1)).toBe(first.get(1));
    expect(second.get(2)).not.toBe(first.get(2));
    // Only the changed list is new; the wishes list is kept.
    expect(second.get(2)!.wishes).toBe(first.get(2)!.wishes);
  });
});
