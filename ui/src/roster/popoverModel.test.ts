import { describe, expect, it } from 'vitest';
import type { Candidate, Pattern, Store } from '../api/types';
import { patternMapOf } from './gridModel';
import { breakOf, candidateNote, currentDutyText, isSelectable, readOwnTimes, timeInputsFor } from './popoverModel';

const early: Pattern = { id: 1, name: '早番', startMin: 540, endMin: 1080, breakMin: 45, sortOrder: 0 };
const late: Pattern = { id: 2, name: '遅番', startMin: 1020, endMin: 1320, breakMin: 0, sortOrder: 1 };
const patterns = patternMapOf([early, late]);
const store: Store = {
  name: '本店',
  openWeekdays: 127,
  openFrom: 600,
  openTo: 1320,
  costLocked: false,
  setupStep: 9,
  hasPin: false,
};

describe('own times', () => {
  it.each([
    ['22:00', '翌2:00', { duty: { kind: 'custom', from: '22:00', to: '翌2:00', breakMin: 45 } }],
    [' 9:00 ', '26:30', { duty: { kind: 'custom', from: '9:00', to: '翌2:30', breakMin: 45 } }],
    ['10:00', '9:00', { error: '終わりの時間が、始まりの時間より前になっています' }],
    ['10:00', '10:00', { error: '終わりの時間が、始まりの時間より前になっています' }],
    ['9時', '18:00', { error: '時間の形が違います（例 9:00）' }],
    ['9:00', '', { error: '時間の形が違います（例 9:00）' }],
  ])('%s to %s', (from, to, expected) => {
    expect(readOwnTimes(from, to, 45)).toEqual(expected);
  });

  it('start from the duty, else the opening hours, else 9:00 to 18:00', () => {
    expect(timeInputsFor({ kind: 'custom', from: '22:00', to: '翌2:00', breakMin: 0 }, patterns, store)).toEqual({ from: '22:00', to: '翌2:00' });
    expect(timeInputsFor({ kind: 'pattern', patternId: 1 }, patterns, store)).toEqual({ from: '9:00', to: '18:00' });
    expect(timeInputsFor({ kind: 'pattern', patternId: 9 }, patterns, store)).toEqual({ from: '10:00', to: '22:00' });
    expect(timeInputsFor(null, patterns, { ...store, openFrom: null, openTo: null })).toEqual({ from: '9:00', to: '18:00' });
    expect(timeInputsFor({ kind: 'rest' }, patterns, null)).toEqual({ from: '9:00', to: '18:00' });
  });

  it('keep the break the cell had', () => {
    expect(breakOf({ kind: 'pattern', patternId: 1 }, patterns)).toBe(45);
    expect(breakOf({ kind: 'pattern', patternId: 9 }, patterns)).toBe(0);
    expect(breakOf({ kind: 'custom', from: '9:00', to: '12:00', breakMin: 15 }, patterns)).toBe(15);
    expect(breakOf({ kind: 'rest' }, patterns)).toBe(0);
    expect(breakOf(null, patterns)).toBe(0);
  });
});

describe('the current duty', () => {
  it.each([
    [null, 'まだ決まっていません'],
    [{ kind: 'rest' } as const, '休み'],
    [{ kind: 'custom', from: '9:00', to: '翌1:00', breakMin: 0 } as const, '9:00〜翌1:00'],
    [{ kind: 'pattern', patternId: 1 } as const, '早番 9:00〜18:00'],
    [{ kind: 'pattern', patternId: 9 } as const, '？'],
  ])('%j reads %s', (duty, text) => {
    expect(currentDutyText(duty, patterns)).toBe(text);
  });
});

describe('candidates', () => {
  const free: Candidate = {
    staffId: 3,
    available: true,
    canRole: true,
    timeOk: true,
    now: 'none',
    nowPatternId: null,
    wish: null,
    runIfPlaced: 1,
    maxConsecutive: 5,
  };

  it.each([
    ['not available, with every other fault', { available: false, canRole: false, wish: 'must_rest' }, 'この日は出られません', true, false],
    ['cannot do the role', { canRole: false, timeOk: false }, 'この仕事はできません', true, false],
    ['not at that time', { timeOk: false }, 'この時間には出られません', true, false],
    ['must rest', { wish: 'must_rest', now: 'working' }, '必ず休みの希望が出ています', true, false],
    ['already working another pattern', { now: 'working', nowPatternId: 1, wish: 'prefer_rest' }, 'この日は早番に入っています', false, true],
    ['working a gone pattern', { now: 'working', nowPatternId: 9 }, 'この日はに入っています', false, true],
    // Taking over would only move him off his own duty of the same pattern: the day ends one short.
    ['already working the replaced pattern', { now: 'working', nowPatternId: 2 }, 'この日はすでに遅番に入っています', true, false],
    ['working custom hours', { now: 'working', nowPatternId: null }, 'この日はに入っています', false, true],
    ['prefers rest', { wish: 'prefer_rest', runIfPlaced: 9 }, '休みの希望が出ています', false, true],
    ['too long a run', { runIfPlaced: 6, now: 'rest' }, '6日続けて出勤になります', false, true],
    ['resting', { now: 'rest' }, 'この日は休みになっています', false, true],
    ['free', {}, 'この日は空いています', false, true],
  ])('%s', (_, change, text, bad, selectable) => {
    const c = { ...free, ...change } as Candidate;
    expect(candidateNote(c, patterns, late.id)).toEqual({ text, bad });
    expect(isSelectable(c, late.id)).toBe(selectable);
  });
});
