import { describe, expect, it } from 'vitest';
import {
  legalSettingKeys,
  legalSettingsToTexts,
  minutesOfHours,
  pairsToSave,
  parseLooseNumber,
  type LegalValues,
} from './legalSettings';

const stored = legalSettingsToTexts({
  dailyLimitMin: 480,
  weeklyLimitMin: 2400,
  specialWorkplace: false,
  weekStart: 0,
  holidayPerWeek: 1,
  legalHolidayWeekday: 0,
  nightFromMin: 1320,
  nightToMin: 1740,
  has36: true,
  otYearStartMonth: null,
  rateNight: 0.25,
  minorAge: 18,
});

describe('legal settings as texts', () => {
  it('reads camelCase fields, flags as 1 or 0 and missing fields as null', () => {
    expect(stored.daily_limit_min).toBe('480');
    expect(stored.special_workplace).toBe('0');
    expect(stored.has_36).toBe('1');
    expect(stored.rate_night).toBe('0.25');
    expect(stored.ot_year_start_month).toBeNull();
    expect(stored.flex_work).toBeNull();
    expect(Object.keys(stored)).toEqual([...legalSettingKeys]);
  });

  it('reads numbers as people type them', () => {
    expect(parseLooseNumber('７．５')).toBe(7.5);
    expect(parseLooseNumber(' 1 2 ')).toBe(12);
    expect(parseLooseNumber('1。5')).toBe(1.5);
    expect(parseLooseNumber('　')).toBeNull();
    expect(parseLooseNumber('abc')).toBeNull();
    expect(minutesOfHours('7.51')).toBe(451);
    expect(minutesOfHours('-1')).toBeNull();
  });
});

describe('the pairs of one save', () => {
  const edited = (change: Partial<LegalValues>) => ({ ...stored, ...change });

  it.each([
    ['nothing changed', {}, {}, []],
    ['full-width hours', edited({ daily_limit_min: '450' }), { daily_limit_min: '７．５' }, [['daily_limit_min', '450']]],
    ['hours rounded to the minute', edited({ daily_limit_min: '451' }), { daily_limit_min: '7.51' }, [['daily_limit_min', '451']]],
    ['a decimal rate as typed', edited({ rate_night: '0.3' }), {}, [['rate_night', '0.3']]],
    ['a full-width whole number', edited({ minor_age: '１８０' }), {}, [['minor_age', '180']]],
    ['no statutory day off', edited({ legal_holiday_weekday: null }), {}, [['legal_holiday_weekday', null]]],
    [
      'the 44-hour workplace, in key order',
      edited({ special_workplace: '1', weekly_limit_min: '2640' }),
      {},
      [
        ['weekly_limit_min', '2640'],
        ['special_workplace', '1'],
      ],
    ],
  ] as const)('%s', (_, current, hours, pairs) => {
    const outcome = pairsToSave(stored, { ...stored, ...current }, hours);
    expect(outcome).toMatchObject({ pairs });
  });

  it.each([
    ['letters in an hours field name it', { daily_limit_min: 'abc' }, {}, '1日'],
    ['half a day off per week', {}, { holiday_per_week: '1.5' }, '1週間にとるお休み'],
    ['a negative rate', {}, { rate_overtime: '-0.25' }, '時間外'],
  ])('%s', (_, hours, change, label) => {
    const outcome = pairsToSave(stored, { ...stored, ...change }, hours);
    expect(outcome).toEqual({ error: `「${label}」は数字で入れてください。空のままにはできません。まだ保存していません。` });
  });
});
