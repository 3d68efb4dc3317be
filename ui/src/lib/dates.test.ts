import { describe, expect, it } from 'vitest';
import {
  ageFromBirthday,
  dayLabel,
  daysInMonth,
  defaultBreakStart,
  formatClock,
  formatDuration,
  formatMinutes,
  hasWeekday,
  isoDate,
  nextMonth,
  parseTime,
  prevMonth,
  toggleWeekday,
  weekdayName,
  weekdayOf,
} from './dates';
import { texts } from './texts';

describe('parseTime', () => {
  it.each([
    ['9:00', 540],
    ['  9:00 ', 540],
    ['09:30', 570],
    ['25:30', 1530],
    ['47:59', 2879],
    ['翌1:00', 1500],
    ['翌23:59', 2879],
    ['翌0:00', 1440],
    ['　翌5:00　', 1740], // ideographic spaces around
    ['９：００', 540], // full-width, as the input method types it
  ])('reads %j as %i', (text, minutes) => {
    expect(parseTime(text)).toBe(minutes);
  });

  it.each(['9:5', '48:00', '翌48:00', '9:60', '9:00:00', '0930', '-1:00', '', '翌', 'nine', '9時', '123:00'])(
    'refuses %j',
    (text) => {
      expect(parseTime(text)).toBeNull();
    },
  );
});

describe('formatMinutes', () => {
  it.each([
    [0, '0:00'],
    [540, '9:00'],
    [545, '9:05'],
    [1439, '23:59'],
    [1440, '翌0:00'],
    [1740, '翌5:00'],
    [2879, '翌23:59'],
    [2880, '翌24:00'],
    [2900, '翌24:20'],
  ])('%i reads %j', (minutes, text) => {
    expect(formatMinutes(minutes)).toBe(text);
  });

  it('writes nothing for no time', () => {
    expect(formatMinutes(null)).toBe('');
    expect(formatMinutes(undefined)).toBe('');
  });

  it('reads back what parseTime reads, up to the end of the second day', () => {
    for (let m = 0; m < 2880; m += 7) expect(parseTime(formatMinutes(m))).toBe(m);
  });
});

describe('company clock and durations', () => {
  it.each([
    [540, '9:00'],
    [1500, '翌1:00'],
    [2880, '翌0:00'],
  ])('formatClock(%i) is %j', (minutes, text) => expect(formatClock(minutes)).toBe(text));

  it.each([
    [90, '1時間30分'],
    [120, '2時間'],
    [45, '0時間45分'],
  ])('formatDuration(%i) is %j', (minutes, text) => expect(formatDuration(minutes)).toBe(text));

  it.each([
    [540, 1080, 60, 780], // 9:00–18:00 with an hour: 13:00
    [600, 660, 60, 600], // no working time left: at the start
    [540, 600, 0, 570], // an hour of work: after half of it, on the quarter
    [540, 610, 0, 570], // 70 minutes: half is 35, rounded down to the quarter
    [540, 560, 60, 540], // a break longer than the duty never starts before the start
  ])('defaultBreakStart(%i, %i, %i) is %i', (start, end, brk, expected) =>
    expect(defaultBreakStart(start, end, brk)).toBe(expected));
});

describe('calendar arithmetic', () => {
  it.each([
    [2026, 5, 3, 0],
    [2000, 2, 29, 2],
    [2000, 1, 1, 6],
    [1999, 12, 31, 5],
    [2024, 2, 29, 4],
    [2100, 3, 1, 1],
    [2027, 1, 1, 5],
  ])('weekdayOf(%i, %i, %i) is %i', (y, m, d, w) => expect(weekdayOf(y, m, d)).toBe(w));

  it('agrees with the engine calendar on every day of several years', () => {
    for (let y = 1999; y <= 2101; y += 17) {
      for (let m = 1; m <= 12; m++) {
        for (let d = 1; d <= daysInMonth(y, m); d++) {
          expect(weekdayOf(y, m, d)).toBe(new Date(Date.UTC(y, m - 1, d)).getUTCDay());
        }
      }
    }
  });

  it.each([
    [2026, 2, 28],
    [2024, 2, 29],
    [2000, 2, 29],
    [2100, 2, 28],
    [2026, 4, 30],
    [2026, 12, 31],
  ])('daysInMonth(%i, %i) is %i', (y, m, n) => expect(daysInMonth(y, m)).toBe(n));

  it.each([
    [2026, 1, { year: 2025, month: 12 }, { year: 2026, month: 2 }],
    [2026, 12, { year: 2026, month: 11 }, { year: 2027, month: 1 }],
    [2000, 6, { year: 2000, month: 5 }, { year: 2000, month: 7 }],
  ])('around %i-%i', (y, m, before, after) => {
    expect(prevMonth(y, m)).toEqual(before);
    expect(nextMonth(y, m)).toEqual(after);
  });

  it('names days by their zero-based index', () => {
    expect(isoDate(2026, 5, 3)).toBe('2026-05-03');
    expect(weekdayName(2026, 5, 2)).toBe('日');
    expect(dayLabel(2026, 5, 2)).toBe('5月3日（日）');
    expect(dayLabel(2027, 1, 0)).toBe('1月1日（金）');
  });
});

describe('weekday masks', () => {
  it('reads and flips one bit, Sunday first', () => {
    expect(hasWeekday(127, 6)).toBe(true);
    expect(hasWeekday(62, 0)).toBe(false);
    expect(hasWeekday(62, 1)).toBe(true);
    expect(toggleWeekday(127, 0)).toBe(126);
    expect(toggleWeekday(toggleWeekday(127, 6), 0)).toBe(62);
    expect(toggleWeekday(0, 6)).toBe(64);
  });
});

describe('ageFromBirthday', () => {
  it.each([
    ['2008-05-03', '2026-05-02', 17],
    ['2008-05-03', '2026-05-03', 18],
    ['2008-5-3', '2026-05-03', 18],
    ['2008-05-03', '2026-04-30', 17],
    ['2008-05-03', '2026-06-01', 18],
    ['2000-02-29', '2026-02-28', 25],
    ['2000-02-29', '2026-03-01', 26],
    ['2026-05-03', '2026-05-03', 0],
  ])('born %s is %i on %s', (birthday, today, age) => {
    expect(ageFromBirthday(birthday, today)).toBe(age);
  });

  it.each([
    ['', '2026-05-03'],
    ['2026-13-01', '2026-05-03'],
    ['2026-00-10', '2026-05-03'],
    ['2026-01-32', '2026-05-03'],
    ['20260101', '2026-05-03'],
    ['2027-01-01', '2026-05-03'], // not born yet
    ['1890-01-01', '2026-05-03'], // above 129
  ])('gives nothing for %j on %s', (birthday, today) => {
    expect(ageFromBirthday(birthday, today)).toBeNull();
  });
});

describe('format texts', () => {
  it.each([
    [45, '45分'],
    [480, '8時間'],
    [545, '9時間5分'],
    [59.6, '1時間'],
    [-5, '0分'],
    [0, '0分'],
  ])('format.hours(%d) is %j', (minutes, text) => expect(texts.format.hours(minutes)).toBe(text));

  it('writes money, months and ranges the Japanese way', () => {
    expect(texts.format.yen(12345)).toBe('12,345円');
    expect(texts.format.yen(0)).toBe('0円');
    expect(texts.format.yen(1234567)).toBe('1,234,567円');
    expect(texts.format.yearMonth(2026, 4)).toBe('2026年 4月');
    expect(texts.format.rangeShort(1, 30)).toBe('1日 〜 30日');
    expect(texts.format.date(5, 3, '日')).toBe('5月3日（日）');
    expect(texts.records.hours(425)).toBe('7:05');
    expect(texts.records.hours(-3)).toBe('0:00');
  });

  it('words usage, deletions and setup summaries', () => {
    expect(texts.roleCard.usedBy({ staff: 2, needs: 1, dayNeeds: 0, coverage: 0 })).toBe('スタッフ2人・必要な人数');
    expect(texts.roleCard.usedBy({ staff: 0, needs: 0, dayNeeds: 0, coverage: 0 })).toBe('どこにも使っていません');
    expect(texts.check.deletePattern('早番', 0)).not.toContain('入っている勤務');
    expect(texts.check.deletePattern('早番', 12)).toContain('・入っている勤務 12件 は「いつもと違う時間」に変わります');
    expect(texts.setup.readyDid('', 3, 5)).toBe('お店: （名前はあとで） ／ 勤務パターン: 3種類 ／ スタッフ: 5人');
    expect(texts.save.fileName(2027, 1) + '.pdf').toBe('2027年1月シフト表.pdf');
  });
});
