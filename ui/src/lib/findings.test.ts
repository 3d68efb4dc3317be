import { describe, expect, it } from 'vitest';
import type { Finding } from '../api/types';
import { findingDateLabel, findingText, groupFindings, orderFindings, type NamingContext } from './findings';

const context: NamingContext = {
  staff: [
    { id: 1, name: '佐藤' },
    { id: 2, name: '鈴木' },
  ],
  roles: [{ id: 10, name: 'ホール' }],
  patterns: [{ id: 20, name: '早番' }],
  coverage: [{ id: 30, name: 'キッチンまわり' }],
};

const finding = (kind: string, more: Partial<Finding> = {}): Finding => ({ kind, severity: 'notice', ...more });

describe('groupFindings', () => {
  it('merges one problem on several dates into one entry that keeps the first finding', () => {
    const entries = groupFindings([
      finding('short_staff', { patternId: 20, roleId: 10, date: '2026-05-03', count: 1 }),
      finding('short_staff', { patternId: 20, roleId: 10, date: '2026-05-10', count: 2 }),
      finding('short_staff', { patternId: 20, roleId: 10, date: '2026-05-17', count: 3 }),
    ]);
    expect(entries).toHaveLength(1);
    expect(entries[0]!.n).toBe(3);
    expect(entries[0]!.f.date).toBe('2026-05-03');
    expect(findingText(entries[0]!.f, context, entries[0]!.n)).toBe('早番のホールが足りない日が、3日あります（5月3日（日）など）');
  });

  it.each<[string, Finding[], number[]]>([
    ['findings without a date stay apart', [finding('capacity_short', { count: 3 }), finding('capacity_short', { count: 3 })], [1, 1]],
    [
      'every field of the key separates: staff',
      [finding('hard_broken', { staffId: 1, date: '2026-05-01' }), finding('hard_broken', { staffId: 2, date: '2026-05-02' })],
      [1, 1],
    ],
    [
      'times separate',
      [
        finding('time_role_short', { roleId: 10, fromMin: 600, toMin: 720, date: '2026-05-01' }),
        finding('time_role_short', { roleId: 10, fromMin: 600, toMin: 780, date: '2026-05-02' }),
      ],
      [1, 1],
    ],
    [
      'the other person separates',
      [
        finding('staff_pair_conflict', { staffId: 1, otherStaffId: 2, date: '2026-05-01' }),
        finding('staff_pair_conflict', { staffId: 1, otherStaffId: 3, date: '2026-05-02' }),
      ],
      [1, 1],
    ],
    [
      'a missing and a null field are the same',
      [finding('hard_broken', { staffId: 1, date: '2026-05-01', roleId: null }), finding('hard_broken', { staffId: 1, date: '2026-05-08' })],
      [2],
    ],
    [
      'the always-merged kind joins whatever its fields, at its first place',
      [
        finding('legal_daily_over', { staffId: 1, date: '2026-05-01' }),
        finding('legal_no_36', { staffId: 1, count: 60 }),
        finding('legal_no_36', { staffId: 2, count: 90, date: '2026-05-03' }),
        finding('legal_no_36', { staffId: 3 }),
      ],
      [1, 3],
    ],
  ])('%s', (_, findings, counts) => {
    expect(groupFindings(findings).map((e) => e.n)).toEqual(counts);
  });

  it('keeps the order in which each group first came', () => {
    const kinds = groupFindings([
      finding('long_run', { staffId: 1, date: '2026-05-01' }),
      finding('short_staff', { date: '2026-05-02' }),
      finding('long_run', { staffId: 1, date: '2026-05-09' }),
    ]).map((e) => e.f.kind);
    expect(kinds).toEqual(['long_run', 'short_staff']);
  });
});

describe('orderFindings', () => {
  it('sorts by rank, blocking before the rest of a rank, and keeps ties in order', () => {
    const entries = groupFindings([
      finding('weekend_gap', { count: 5, count2: 1 }),
      finding('short_staff', { date: '2026-05-02', severity: 'notice' }),
      finding('days_gap', { staffId: 1 }),
      finding('short_staff', { date: '2026-05-03', severity: 'blocking', roleId: 10 }),
      finding('no_weekday', { staffId: 2 }),
      finding('some_new_kind', { severity: 'blocking' }),
    ]);
    const order = orderFindings(entries).map((e) => `${e.f.kind}/${e.f.severity}`);
    expect(order).toEqual([
      'no_weekday/notice',
      'short_staff/blocking',
      'short_staff/notice',
      'some_new_kind/blocking',
      'weekend_gap/notice',
      'days_gap/notice',
    ]);
    // The input is left as it was.
    expect(entries[0]!.f.kind).toBe('weekend_gap');
  });
});

describe('findingText', () => {
  it.each<[string, Finding, number, string]>([
    [
      'the merged kind for many',
      finding('legal_no_36', { staffId: 1, count: 120 }),
      5,
      '時間外の勤務がある方が5人います。時間外の勤務についての届出が「まだ」の設定になっています',
    ],
    ['a kind without a text for many uses its own', finding('days_gap', { staffId: 1, count: 12, count2: 16 }), 2, '佐藤さんの勤務が12日です（希望は16日くらい）'],
    [
      'hours from minutes',
      finding('legal_daily_over', { staffId: 2, date: '2026-05-04', count: 545, count2: 480 }),
      1,
      '鈴木さんの5月4日（月）は、働く時間が9時間5分になっています（1日の目安は8時間）',
    ],
    [
      'times of day from counts',
      finding('overlap_prev_day', { staffId: 1, date: '2026-05-05', count: 1560, count2: 1500 }),
      1,
      '佐藤さんの5月5日（火）は、前の日からの勤務が翌2:00まで続いているのに、翌1:00から勤務が入っています（翌1:00〜翌2:00が二重になっています）',
    ],
    [
      'a period and a role',
      finding('time_role_short', { roleId: 10, date: '2026-05-06', fromMin: 660, toMin: 1500, count: 1, count2: 3 }),
      1,
      '5月6日（水） 11:00〜翌1:00：ホールがあと1人必要です（必要3人）。同じ時間の兼務は1役割で数えます',
    ],
    [
      'an unknown other person',
      finding('staff_pair_conflict', { staffId: 1, otherStaffId: 99, date: '2026-05-07' }),
      1,
      '5月7日（木）：佐藤さんと相手の方さんが、同時勤務を避ける条件に反しています',
    ],
    ['a group', finding('coverage_short', { groupId: 30, date: '2026-05-08', count: 1 }), 1, '5月8日（金）は、キッチンまわりの人が1人足りません'],
    ['names that are gone are empty', finding('no_one_for_role', { roleId: 77 }), 1, 'ができるスタッフがいません。スタッフの「仕事」にを入れてください'],
    ['a kind without any text', finding('brand_new_kind'), 1, '気になるところがあります'],
    ['a kind without any text, many', finding('brand_new_kind', { date: '2026-05-01' }), 4, '気になるところがあります'],
    [
      'months and averages',
      finding('legal_avg_over', { staffId: 1, months: 3, count: 4800, count2: 4800 }),
      1,
      '佐藤さんの直近3か月は、時間外とお休みの日の勤務が、ひと月あたり平均80時間です（平均の目安は80時間）',
    ],
  ])('%s', (_, f, n, text) => {
    expect(findingText(f, context, n)).toBe(text);
  });

  it('labels dates with the weekday, and leaves other texts alone', () => {
    expect(findingDateLabel('2026-05-03')).toBe('5月3日（日）');
    expect(findingDateLabel(null)).toBe('');
    expect(findingDateLabel('2026-5-3')).toBe('2026-5-3');
  });
});
