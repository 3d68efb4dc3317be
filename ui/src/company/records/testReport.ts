// A month of worked days for the records tests: January 2027 at two stores.

import type { CompanyCostReport, CompanyWorkReport, WorkBlock, WorkDay } from '../../api/types';
import { person, snapshotOf, storeView } from '../testSnapshot';

export const block = (storeId: number, fromMin: number, toMin: number, breakMin = 0, breakStartMin = fromMin): WorkBlock => ({
  storeId,
  label: '個別',
  fromMin,
  toMin,
  breakMin,
  breakStartMin,
});

export const workDay = (over: Partial<WorkDay> & Pick<WorkDay, 'personId' | 'date'>): WorkDay => ({
  planned: [],
  blocks: [],
  recorded: false,
  actual: null,
  note: '',
  ...over,
});

export function recordsSnapshot(revision = 4, locked: number[] = []) {
  const stores = [storeView(1, '本店'), storeView(2, '駅前店')].map((s) =>
    locked.includes(s.id) ? { ...s, store: { ...s.store, costLocked: true, hasPin: true } } : s,
  );
  return snapshotOf({
    revision,
    stores,
    people: [
      person(11, '青木', 1, [1]),
      person(12, '佐藤', 2, [2]),
      person(13, '辞めた人', 1, [1], 'retired'),
      person(14, '退職者', 1, [1], 'retired'),
      person(15, '応援', 1, [1]),
    ],
  });
}

const aokiRecorded = [block(1, 600, 900), block(2, 960, 1200)];

export const days: WorkDay[] = [
  workDay({ personId: 11, date: '2027-01-04', planned: [block(1, 540, 1020, 60, 750)], blocks: [block(1, 540, 1020, 60, 750)] }),
  workDay({
    personId: 11,
    date: '2027-01-05',
    planned: [block(1, 540, 1020, 60, 750)],
    blocks: aokiRecorded,
    recorded: true,
    actual: { personId: 11, date: '2027-01-05', blocks: aokiRecorded, note: '早退して駅前店へ' },
    note: '早退して駅前店へ',
  }),
  workDay({
    personId: 12,
    date: '2027-01-06',
    planned: [block(2, 540, 1020, 60, 750)],
    recorded: true,
    actual: { personId: 12, date: '2027-01-06', blocks: [], note: '' },
  }),
  workDay({ personId: 14, date: '2027-01-09', planned: [block(1, 540, 1020, 60, 750)], blocks: [block(1, 540, 1020, 60, 750)] }),
  workDay({ personId: 15, date: '2027-01-10', planned: [block(2, 540, 780)], blocks: [block(2, 540, 780)] }),
];

export function workReport(over: Partial<CompanyWorkReport> = {}): CompanyWorkReport {
  return {
    revision: 4,
    basis: 'actual',
    days,
    legal: { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false },
    warnings: [],
    actualDays: 2,
    ...over,
  };
}

export function costReport(over: Partial<CompanyCostReport> = {}): CompanyCostReport {
  const cost = (staffId: number, days: number, total: number) => ({
    staffId,
    days,
    workMin: days * 420,
    nightMin: 0,
    overtimeMin: 0,
    overtimeOverMin: 0,
    holidayMin: 0,
    base: total,
    nightExtra: 0,
    overtimeExtra: 0,
    overtimeOverExtra: 0,
    holidayExtra: 0,
    monthly: 0,
    commute: 0,
    allowance: 0,
    total,
  });
  return {
    revision: 4,
    basis: 'actual',
    staff: [cost(11, 2, 12000), cost(12, 0, 0)],
    stores: [
      { storeId: 1, minutes: 720, total: 8000, staff: [{ personId: 11, minutes: 720, days: 2, total: 8000 }] },
      { storeId: 2, minutes: 240, total: 4000, staff: [{ personId: 11, minutes: 240, days: 1, total: 4000 }] },
    ],
    total: 12000,
    ratesUnset: [],
    wagesUnset: [],
    ...over,
  };
}
