import { describe, expect, it } from 'vitest';
import type { Assignment, StaffInput } from '../api/types';
import { texts } from '../lib/texts';
import { blankStaffInput } from '../state/staffStore';
import {
  commonWeekHours,
  dateFromTexts,
  dateTexts,
  dateTextsValid,
  dutyCount,
  shownWeekdays,
  staffFormProblem,
  staffInputToSave,
  type FormTexts,
} from './staffForm';

const noTexts: FormTexts = {
  birthday: { year: '', month: '', day: '' },
  startedOn: { year: '', month: '', day: '' },
  from: '',
  to: '',
};
const record = (patch: Partial<StaffInput> = {}): StaffInput => ({ ...blankStaffInput, name: '山田 花子', ...patch });
const date = (year: string, month: string, day: string) => ({ year, month, day });

describe('dates typed in three boxes', () => {
  it.each([
    ['a leap day', date('2000', '2', '29'), true],
    ['a leap day in a common year', date('2001', '2', '29'), false],
    ['only the year', date('1990', '', ''), false],
    ['all three empty', date('', '', ''), true],
    ['month 13', date('1990', '13', '1'), false],
    ['day 31 of a 30-day month', date('1990', '4', '31'), false],
    ['day 0', date('1990', '4', '0'), false],
    ['year before 1900', date('1899', '12', '31'), false],
    ['year after 2200', date('2201', '1', '1'), false],
    ['a letter', date('1990', '4', 'x'), false],
    ['a fraction', date('1990', '4.5', '1'), false],
    ['full-width digits', date('１９９０', '４', '１'), true],
  ])('%s', (_, texts_, valid) => {
    expect(dateTextsValid(texts_)).toBe(valid);
  });

  it('round-trips a stored date without the leading zeros and back with them', () => {
    expect(dateTexts('2000-02-09')).toEqual(date('2000', '2', '9'));
    expect(dateTexts(null)).toEqual(date('', '', ''));
    expect(dateFromTexts(date('2000', '2', '9'))).toBe('2000-02-09');
    expect(dateFromTexts(date('2000', '', '9'))).toBeNull();
  });
});

describe('staffFormProblem', () => {
  it.each<[string, Partial<StaffInput>, Partial<FormTexts>, string | null]>([
    ['an untouched new person', {}, {}, null],
    ['an impossible birthday', {}, { birthday: date('2001', '2', '29') }, texts.check.badBirthday],
    ['a start date with only the year', {}, { startedOn: date('2020', '', '') }, texts.check.badStartedOn],
    // The birthday is looked at first when both are wrong.
    ['both dates wrong', {}, { birthday: date('1', '1', '1'), startedOn: date('2020', '', '') }, texts.check.badBirthday],
    ['a time that is not a time', {}, { from: '9時' }, texts.check.timeShape],
    ['an end before the start', {}, { from: '22:00', to: '9:00' }, texts.check.endBeforeStart],
    ['an end equal to the start', {}, { from: '9:00', to: '9:00' }, texts.check.endBeforeStart],
    ['an end after midnight', {}, { from: '18:00', to: '翌1:00' }, null],
    ['only a start time', {}, { from: '9:00' }, null],
    ['a wage with a fraction', { hourlyWage: 1050.5 }, {}, texts.check.wholeNumber],
    ['an allowance with a fraction', { allowance: 0.5 }, {}, texts.check.wholeNumber],
    ['whole numbers everywhere', { hourlyWage: 1050, monthlyWage: 0, desiredDays: 20, maxConsecutive: 5 }, {}, null],
    // The time boxes are looked at before the numbers.
    ['a bad time and a bad wage', { hourlyWage: 1.5 }, { to: 'x' }, texts.check.timeShape],
  ])('%s', (_, patch, textPatch, expected) => {
    expect(staffFormProblem(record(patch), { ...noTexts, ...textPatch }, null)).toBe(expected);
  });

  // Company mode holds people to the same bound; the core refuses what passes here otherwise.
  const old = '長'.repeat(344);
  it.each<[string, string, string | null, string | null]>([
    ['80 characters', '山'.repeat(80), null, null],
    ['81 characters', '山'.repeat(81), null, texts.check.nameTooLong],
    ['80 characters outside the basic plane', '𠮷'.repeat(80), null, null],
    ['blanks around 80 characters, trimmed before it is sent', ` ${'山'.repeat(80)}\u3000`, null, null],
    ['an old long name left as it is', old, old, null],
    ['an old long name with its blanks trimmed', old, ` ${old} `, null],
    ['an old long name made longer', `${old}子`, old, texts.check.nameTooLong],
    ['a long name for a person saved with a short one', old, '山田', texts.check.nameTooLong],
  ])('a name of %s', (_, name, stored, expected) => {
    // Named before the dates: the name box is the first one of the form.
    expect(staffFormProblem(record({ name }), { ...noTexts, birthday: date('1', '', '') }, stored)).toBe(
      expected ?? texts.check.badBirthday,
    );
  });
});

describe('staffInputToSave', () => {
  it('trims the name, rebuilds the dates and parses the hours; empty boxes become null', () => {
    const saved = staffInputToSave(record({ name: '\u3000山田 花子 ', hourlyWage: 1100 }), {
      birthday: date('1990', '4', '1'),
      startedOn: date('', '', ''),
      from: '9:00',
      to: '',
    });
    expect(saved).toMatchObject({
      name: '山田 花子',
      birthday: '1990-04-01',
      startedOn: null,
      availableFrom: 540,
      availableTo: null,
      hourlyWage: 1100,
    });
  });
});

describe('weekdays and hours', () => {
  it('shows a weekday with its own empty hours as not workable, and one with hours as workable', () => {
    const week = [null, null, null, [], null, null, []];
    // Saturday and Wednesday closed by their own hours although the mask has them.
    expect(shownWeekdays({ availableWeekdays: 127, weeklyHours: week })).toBe(127 & ~(1 << 6) & ~(1 << 3));
    const sundayHours = [[{ startMin: 600, endMin: 900 }], null, null, null, null, null, null];
    expect(shownWeekdays({ availableWeekdays: 0b0111110, weeklyHours: sundayHours })).toBe(0b0111111);
    expect(shownWeekdays({ availableWeekdays: 0b0111110 })).toBe(0b0111110);
  });

  it('offers the common hours on the workable days, capped at the end of the day', () => {
    const common = commonWeekHours(0b0000010, '18:00', '翌2:00');
    expect(common[1]).toEqual([{ startMin: 1080, endMin: 1440 }]);
    expect(common[0]).toEqual([]);
    expect(commonWeekHours(127, '', 'x')[3]).toEqual([{ startMin: 0, endMin: 1440 }]);
  });

  it('counts the duties of the month, not the rest days nor other people', () => {
    const a = (staffId: number, date: string, kind: string): [string, Assignment] => [
      `${staffId}#${date}`,
      { staffId, date, kind, patternId: kind === 'pattern' ? 1 : null, fromMin: null, toMin: null, breakMin: null },
    ];
    const map = new Map([
      a(1, '2027-01-01', 'pattern'),
      a(1, '2027-01-02', 'custom'),
      a(1, '2027-01-03', 'rest'),
      a(2, '2027-01-01', 'pattern'),
    ]);
    expect(dutyCount(map, 1)).toBe(2);
    expect(dutyCount(map, null)).toBe(0);
  });
});
