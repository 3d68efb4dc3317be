import { describe, expect, it } from 'vitest';
import { boxValue } from '../company/people/peopleModel';
import { travelMinutes } from '../company/planning/helpRules';
import { smallNumber } from '../company/planning/policyEdits';
import { wagesOf } from '../company/records/recordsModel';
import { needCount } from '../conditions/NeedTable';
import { checkPatternRow } from '../conditions/PatternsCard';
import { actualFromForm, liveMinutes } from '../records/actualForm';
import { parseLooseNumber } from '../settings/legalSettings';
import type { StaffInput } from '../api/types';
import { blankStaffInput } from '../state/staffStore';
import { dateFromTexts, staffFormProblem } from '../staff/staffForm';
import { parseTime } from './dates';
import { largestWhole, looseNumber, plainNumberText } from './numbers';
import { texts } from './texts';

describe('a number typed with the input method', () => {
  it.each<[string, () => unknown, unknown]>([
    ['a need or coverage count', () => needCount('３'), 3],
    ['a pattern break', () => (checkPatternRow({ id: 1, name: '早番', from: '９:００', to: '１８：００', brk: '６０' }) as { breakMin: number }).breakMin, 60],
    ['a pattern time', () => parseTime('翌５：３０'), 1770],
    ['a recorded break', () => (actualFromForm(1, '2027-01-05', { worked: true, start: '9:00', end: '17:00', breakText: '４５', note: '' }) as { breakMin: number }).breakMin, 45],
    ['the minutes shown while typing', () => liveMinutes({ worked: true, start: '9:00', end: '10:00', breakText: '１５', note: '' }), 45],
    ['a help travel time', () => travelMinutes('３０'), 30],
    ['a planning policy number', () => smallNumber('５'), 5],
    ['a company wage', () => wagesOf({ hourlyWage: '１１００', monthlyWage: '', commuteFee: '０', allowance: '' }), { hourlyWage: 1100, monthlyWage: null, commuteFee: 0, allowance: null }],
    ['a company person box in hours', () => boxValue('７．５', 60), 450],
    ['a labour-law setting', () => parseLooseNumber('４０'), 40],
    ['a birthday', () => dateFromTexts({ year: '２０００', month: '２', day: '９' }), '2000-02-09'],
  ])('counts in %s', (_field, read, expected) => {
    expect(read()).toEqual(expected);
  });

  it('keeps its plain form and refuses what is no number', () => {
    expect(plainNumberText(' １ ２。５ ')).toBe('12.5');
    expect(looseNumber('　')).toBeNull();
    expect(looseNumber('三')).toBeNull();
  });
});

describe('a number beyond what the core takes', () => {
  const noDate = { year: '', month: '', day: '' };
  const staffTexts = { birthday: noDate, startedOn: noDate, from: '', to: '' };
  const staff = (patch: Partial<StaffInput>) => staffFormProblem({ ...blankStaffInput, name: '山田', ...patch }, staffTexts, null);
  const wages = { hourlyWage: '', monthlyWage: '', commuteFee: '', allowance: '' };

  it.each<[string, () => unknown, unknown]>([
    ['an hourly wage of 10^12', () => staff({ hourlyWage: 1e12 }), texts.check.wholeWithin('時給')],
    ['a monthly wage of 10^20', () => staff({ monthlyWage: 1e20 }), texts.check.wholeWithin('月給')],
    ['the largest amount', () => staff({ allowance: largestWhole }), null],
    ['a company hourly wage of 10^12', () => wagesOf({ ...wages, hourlyWage: '1000000000000' }), texts.check.wholeWithin(texts.companyCost.hourlyWage)],
    ['a pattern break past the latest time', () => checkPatternRow({ id: 1, name: '早番', from: '9:00', to: '18:00', brk: '1000000000000' }), texts.check.minutesShape],
  ])('names the field for %s before anything is sent', (_case, check, expected) => {
    expect(check()).toEqual(expected);
  });
});
