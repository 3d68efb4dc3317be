import { describe, expect, it } from 'vitest';
import type { Store, TimeNeed } from '../api/types';
import { commonHours } from './rulesDraft';
import { commonText, entryForMode, modeOf, nextBand, nextRange, quarterHourOptions, quarterLabel, withRoleCount } from './timeEdits';

const store = (over: Partial<Store> = {}): Store => ({
  name: '店',
  openWeekdays: 0b0111110,
  openFrom: 600,
  openTo: 1500,
  costLocked: false,
  setupStep: 9,
  hasPin: false,
  ...over,
});

describe('quarter-hour choices', () => {
  it('offer every quarter hour of the span and keep an off-grid value in order', () => {
    const all = quarterHourOptions(540);
    expect(all).toHaveLength(97);
    expect([all[0], all[1], all.at(-1)]).toEqual([0, 15, 1440]);
    expect(quarterHourOptions(547, 540, 600)).toEqual([540, 547, 555, 570, 585, 600]);
  });

  it('write midnight at the end of the day as 24:00', () => {
    expect([quarterLabel(0), quarterLabel(585), quarterLabel(1440)]).toEqual(['0:00', '9:45', '24:00']);
  });
});

describe('a new range or band', () => {
  it.each([
    ['none yet: the initial range', [], { startMin: 540, endMin: 1080 }],
    ['after 10:00–12:00: an hour later, four hours long', [{ startMin: 600, endMin: 720 }], { startMin: 780, endMin: 960 }],
    ['after one ending at 23:00: 23:45 to 24:00', [{ startMin: 1200, endMin: 1380 }], { startMin: 1425, endMin: 1440 }],
    ['after one ending at 24:00: 23:45 to 24:00', [{ startMin: 1200, endMin: 1440 }], { startMin: 1425, endMin: 1440 }],
  ])('range %s', (_, ranges, expected) => {
    expect(nextRange(ranges)).toEqual(expected);
  });

  it.each([
    ['none yet: 9:00 to 18:00', [], [540, 1080]],
    ['after one ending at 14:00: 14:00 to 17:00', [{ startMin: 540, endMin: 840, total: 2, roles: [] }], [840, 1020]],
    ['after one ending at 24:00: 23:45 to 24:00', [{ startMin: 1200, endMin: 1440, total: 2, roles: [] }], [1425, 1440]],
  ])('band %s, needing one person, no roles', (_, bands, [startMin, endMin]) => {
    expect(nextBand(bands as TimeNeed[])).toEqual({ startMin, endMin, total: 1, roles: [] });
  });
});

describe('role counts in a band', () => {
  it('raise the total to their sum, and going back to 0 drops the role but not the total', () => {
    const band: TimeNeed = { startMin: 540, endMin: 1080, total: 1, roles: [{ roleId: 1, count: 1 }] };
    const raised = withRoleCount(band, 2, 3);
    expect(raised).toEqual({ ...band, total: 4, roles: [{ roleId: 1, count: 1 }, { roleId: 2, count: 3 }] });
    // A changed count moves its role to the end.
    expect(withRoleCount(raised, 1, 2).roles).toEqual([{ roleId: 2, count: 3 }, { roleId: 1, count: 2 }]);
    expect(withRoleCount(raised, 2, 0)).toEqual({ ...band, total: 4, roles: [{ roleId: 1, count: 1 }] });
  });
});

describe('a weekday row', () => {
  const common = commonHours(store());

  it('shows its mode from its entry', () => {
    expect([modeOf(null), modeOf(undefined), modeOf([]), modeOf([{ startMin: 0, endMin: 60 }])]).toEqual([
      'common',
      'common',
      'closed',
      'custom',
    ]);
  });

  it('starts "時間を指定" from the store hours capped at midnight, or 9:00–18:00 on a day the store is shut', () => {
    // Monday: 10:00 to 翌1:00 becomes 10:00 to 24:00. Sunday: not an open weekday.
    expect(entryForMode('custom', common[1])).toEqual([{ startMin: 600, endMin: 1440 }]);
    expect(entryForMode('custom', common[0])).toEqual([{ startMin: 540, endMin: 1080 }]);
    expect(entryForMode('closed', common[1])).toEqual([]);
    expect(entryForMode('common', common[1])).toBeNull();
  });

  it('copies the common ranges rather than sharing them', () => {
    const entry = entryForMode('custom', common[1])!;
    entry[0]!.startMin = 0;
    expect(common[1]![0]!.startMin).toBe(600);
  });

  it('describes the common setting', () => {
    expect(commonText(null, '出勤不可')).toBe('時間制限なし');
    expect(commonText([], '休業')).toBe('休業');
    expect(
      commonText(
        [
          { startMin: 540, endMin: 720 },
          { startMin: 840, endMin: 1440 },
        ],
        '休業',
      ),
    ).toBe('9:00〜12:00 ／ 14:00〜24:00');
  });

  it('of a store with no hours spans the whole day; no store at all is closed every day', () => {
    expect(commonHours(store({ openFrom: null, openTo: null }))[2]).toEqual([{ startMin: 0, endMin: 1440 }]);
    expect(commonHours(null)).toEqual([[], [], [], [], [], [], []]);
  });
});
