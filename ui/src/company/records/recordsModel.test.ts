import { describe, expect, it } from 'vitest';
import { texts } from '../../lib/texts';
import { belongsTo, blocksOf, monthTotal, newRow, recordsPeople, wagesOf, type BlockRow } from './recordsModel';
import { block, days, recordsSnapshot, workDay } from './testReport';

const a = texts.companyActual;
const row = (over: Partial<BlockRow>): BlockRow => ({ ...newRow(2), ...over });

describe('the people of the records grid', () => {
  it('shows the active people and the retired ones who have a row, narrowed by the name filter', () => {
    const snapshot = recordsSnapshot();
    expect(recordsPeople(snapshot, days, '').map((p) => p.staff.name)).toEqual(['青木', '佐藤', '退職者', '応援']);
    expect(recordsPeople(snapshot, days, '退').map((p) => p.staff.name)).toEqual(['退職者']);
    expect(recordsPeople(snapshot, [], '').map((p) => p.staff.name)).toEqual(['青木', '佐藤', '応援']);
  });

  it('counts a person to a store he is no member of when he worked or was planned there', () => {
    const [aoki, sato, , , helper] = recordsSnapshot().people;
    expect(belongsTo(helper!, days, 2)).toBe(true);
    expect(belongsTo(helper!, [], 2)).toBe(false);
    // Only planned there, then recorded elsewhere: still listed where the plan was.
    expect(belongsTo(sato!, [workDay({ personId: 12, date: '2027-01-06', planned: [block(1, 540, 600)] })], 1)).toBe(true);
    expect(belongsTo(aoki!, days, 2)).toBe(true);
  });

  it('totals work minutes without breaks and counts a date of two stores once', () => {
    expect(monthTotal(days, 11, null)).toEqual({ minutes: 420 + 300 + 240, days: 2 });
    expect(monthTotal(days, 11, 2)).toEqual({ minutes: 240, days: 1 });
    // A block that is all break is no day of work.
    expect(monthTotal([workDay({ personId: 1, date: '2027-01-01', blocks: [block(1, 540, 600, 60)] })], 1, null)).toEqual({
      minutes: 0,
      days: 0,
    });
  });
});

describe('the blocks of the day editor', () => {
  it.each([
    ['翌2:00', 1560],
    [' 24:30 ', 1470],
    ['翌24:00', 2880],
  ])('reads the end %s as %i', (end, toMin) => {
    expect(blocksOf([row({ end })])).toEqual([expect.objectContaining({ toMin })]);
  });

  it.each([
    [{ end: '48:00' }, a.timeShape],
    [{ start: '9:5' }, a.timeShape],
    [{ breakStart: '12時' }, a.timeShape],
    [{ breakText: '1.5' }, a.breakShape],
    [{ breakText: '-5' }, a.breakShape],
    [{ breakText: '三十' }, a.breakShape],
  ])('refuses %o', (over, sentence) => {
    expect(blocksOf([newRow(1), row(over)])).toBe(sentence);
  });

  it('sends the start as break start without a break, an empty break as 0 and an empty label as 実績', () => {
    const rows = [
      row({ breakText: '0', breakStart: 'どうでもよい', block: { ...newRow(2).block, label: '' } }),
      row({ start: '10:00', breakText: '', breakStart: '' }),
    ];
    expect(blocksOf(rows)).toEqual([
      { storeId: 2, label: a.defaultLabel, fromMin: 540, toMin: 1020, breakMin: 0, breakStartMin: 540 },
      { storeId: 2, label: a.defaultLabel, fromMin: 600, toMin: 1020, breakMin: 0, breakStartMin: 600 },
    ]);
  });
});

describe('the wage amounts', () => {
  const form = { hourlyWage: '1200', monthlyWage: '', commuteFee: ' 0 ', allowance: '' };

  it('sends 0 as zero yen and an empty field as unset', () => {
    expect(wagesOf(form)).toEqual({ hourlyWage: 1200, monthlyWage: null, commuteFee: 0, allowance: null });
  });

  it.each([
    [{ hourlyWage: '1,200' }, '時給'],
    [{ monthlyWage: '-1' }, '月給'],
    [{ commuteFee: '300.5' }, '１日あたりの交通費'],
    [{ monthlyWage: 'abc', allowance: '-3' }, '月給'],
  ])('refuses %o with the first failing field', (over, label) => {
    expect(wagesOf({ ...form, ...over })).toBe(texts.companyCost.wageShape(label));
  });
});
