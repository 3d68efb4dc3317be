import { describe, expect, it } from 'vitest';
import type { NeedProfile, SchedulingRules } from '../api/types';
import {
  addPair,
  applyToDate,
  bandsForWeekday,
  copyToWorkdays,
  duplicateProfile,
  emptySchedulingRules,
  newProfile,
  newProfileId,
  rulesChanged,
  withPatternRule,
  workingRules,
} from './rulesDraft';

const profile: NeedProfile = {
  id: 'p1',
  name: '土曜午前',
  archived: false,
  needs: [{ startMin: 540, endMin: 720, total: 2, roles: [{ roleId: 1, count: 1 }] }],
};

describe('the working document', () => {
  it('is the draft, else what is stored, else the empty document', () => {
    const stored = { ...emptySchedulingRules(), pairs: [{ staffA: 1, staffB: 2, sameDay: false }] };
    const draft = emptySchedulingRules();
    expect(workingRules(draft, stored)).toBe(draft);
    expect(workingRules(null, stored)).toBe(stored);
    expect(workingRules(null, null)).toEqual(emptySchedulingRules());
  });

  it('counts as changed only when it would store something else', () => {
    expect(rulesChanged(emptySchedulingRules(), null)).toBe(false);
    const stored = { ...emptySchedulingRules(), profiles: [profile] };
    expect(rulesChanged(structuredClone(stored), stored)).toBe(false);
    expect(rulesChanged({ ...stored, profiles: [] }, stored)).toBe(true);
  });
});

describe('staff pairs', () => {
  it('store the smaller id first and refuse the same two staff in either scope', () => {
    const pairs = addPair([], 7, 3, false);
    expect(pairs).toEqual([{ staffA: 3, staffB: 7, sameDay: false }]);
    expect(addPair(pairs!, 3, 7, true)).toBeNull();
    expect(addPair(pairs!, 7, 3, false)).toBeNull();
    expect(addPair(pairs!, 3, 8, true)).toHaveLength(2);
  });
});

describe('need profiles and dates', () => {
  it('applying a profile copies its needs: later edits of the profile leave the date alone', () => {
    const own = structuredClone(profile);
    const dated = applyToDate([], '2027-01-10', own);
    own.needs[0]!.roles![0]!.count = 5;
    own.needs.push({ startMin: 720, endMin: 900, total: 1, roles: [] });
    expect(dated).toEqual([
      {
        date: '2027-01-10',
        profileId: 'p1',
        profileName: '土曜午前',
        needs: [{ startMin: 540, endMin: 720, total: 2, roles: [{ roleId: 1, count: 1 }] }],
      },
    ]);
  });

  it('replaces the entry of a date and keeps the list in date order; by hand it starts from one band', () => {
    let dates = applyToDate([], '2027-01-20', profile);
    dates = applyToDate(dates, '2027-01-05', null);
    dates = applyToDate(dates, '2027-01-20', null);
    expect(dates.map((d) => [d.date, d.profileId])).toEqual([
      ['2027-01-05', null],
      ['2027-01-20', null],
    ]);
    expect(dates[1]!.needs).toEqual([{ startMin: 540, endMin: 1080, total: 1, roles: [] }]);
  });

  it('a new profile is numbered after the ones there; a copy is renamed, live again and its own', () => {
    const made = newProfile([profile]);
    expect(made).toMatchObject({ name: '人数パターン2', archived: false, needs: [{ startMin: 540, endMin: 1080, total: 1 }] });
    const copy = duplicateProfile({ ...profile, archived: true });
    expect(copy).toMatchObject({ name: '土曜午前のコピー', archived: false, needs: profile.needs });
    expect(copy.id).not.toBe(profile.id);
    expect(copy.needs[0]).not.toBe(profile.needs[0]);
  });

  it('identifiers look like version-4 UUIDs, also where randomUUID is missing', () => {
    const shape = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
    const original = crypto.randomUUID;
    try {
      Object.defineProperty(crypto, 'randomUUID', { value: undefined, configurable: true });
      const made = new Set(Array.from({ length: 20 }, () => newProfileId()));
      expect(made.size).toBe(20);
      for (const id of made) expect(id).toMatch(shape);
    } finally {
      Object.defineProperty(crypto, 'randomUUID', { value: original, configurable: true });
    }
    expect(newProfileId()).toMatch(shape);
  });
});

describe('weekday needs', () => {
  const rules: SchedulingRules = {
    ...emptySchedulingRules(),
    openingHours: [null, [{ startMin: 420, endMin: 660 }, { startMin: 900, endMin: 1200 }], [], null, null, null, null],
  };
  const common = [[], [{ startMin: 600, endMin: 1320 }], [{ startMin: 600, endMin: 1320 }], [], [], [], []];

  it('ticked, start with one band per opening range: the weekday own, else the common, else 9:00–18:00', () => {
    expect(bandsForWeekday(rules, common, 1).map((b) => [b.startMin, b.endMin, b.total])).toEqual([
      [420, 660, 1],
      [900, 1200, 1],
    ]);
    expect(bandsForWeekday(rules, common, 2).map((b) => [b.startMin, b.endMin])).toEqual([[600, 1320]]);
    expect(bandsForWeekday(rules, common, 3).map((b) => [b.startMin, b.endMin])).toEqual([[540, 1080]]);
  });

  it('copied to Monday to Friday give each day its own bands and leave the weekend', () => {
    const band = { startMin: 540, endMin: 720, total: 2, roles: [] };
    const copied = copyToWorkdays({ ...emptySchedulingRules(), weekdayNeeds: [null, null, null, [band], null, null, null] }, 3);
    expect(copied.weekdayNeeds.map((n) => n?.length ?? null)).toEqual([null, 1, 1, 1, 1, 1, null]);
    expect(copied.weekdayNeeds[1]![0]).not.toBe(copied.weekdayNeeds[2]![0]);
  });
});

describe('pattern rules', () => {
  it('a change replaces the pattern rule, or the default one, and moves it to the end', () => {
    const rules = [
      { patternId: 1, breakStartMin: 780, restAfter: 'none' },
      { patternId: 2, breakStartMin: null, restAfter: 'next_day' },
    ];
    expect(withPatternRule(rules, 1, { restAfter: 'after_end' })).toEqual([
      rules[1],
      { patternId: 1, breakStartMin: 780, restAfter: 'after_end' },
    ]);
    expect(withPatternRule(rules, 1, { breakStartMin: null }).at(-1)).toEqual({ patternId: 1, breakStartMin: null, restAfter: 'none' });
    expect(withPatternRule([], 3, { breakStartMin: 600 })).toEqual([{ patternId: 3, breakStartMin: 600, restAfter: 'none' }]);
  });
});
