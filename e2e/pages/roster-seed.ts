// A small shop put in place through the command surface, for the roster's tests and benchmark:
// staff with roles, the seeded patterns, needs on ordinary days, Sundays closed, set-up finished.

import type { BrowserFace } from '../harness/program';

export type Role = { id: number; name: string };
export type Pattern = { id: number; name: string; startMin: number; endMin: number; breakMin: number };
export type Assignment = {
  staffId: number;
  date: string;
  kind: string;
  patternId: number | null;
  fromMin: number | null;
  toMin: number | null;
  breakMin: number | null;
  overMustRest?: boolean;
};

export interface Shop {
  staffIds: number[];
  roles: Role[];
  patterns: Pattern[];
  pattern(name: string): Pattern;
}

const familyNames = ['佐藤', '鈴木', '高橋', '田中', '伊藤', '渡辺', '山本', '中村', '小林', '加藤', '吉田', '山田'];
const givenNames = ['花子', '太郎', '美咲', '健太', '陽菜', '翔', '結衣', '大輝', '葵', '蓮'];

export const personName = (i: number) => `${familyNames[i % familyNames.length]} ${givenNames[Math.floor(i / familyNames.length) % givenNames.length]}${i >= 120 ? i : ''}`;

// The month the roster shows first: the one after the current calendar month.
export function firstShownMonth(now = new Date()): { year: number; month: number } {
  const month = now.getMonth() + 2;
  return month === 13 ? { year: now.getFullYear() + 1, month: 1 } : { year: now.getFullYear(), month };
}

export const isoDate = (year: number, month: number, day: number) =>
  `${year}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;

export async function seedShop(face: BrowserFace, staffCount: number): Promise<Shop> {
  const roles = (await face.invoke('list_roles')) as Role[];
  const patterns = (await face.invoke('list_patterns')) as Pattern[];
  const role = (name: string) => roles.find((r) => r.name === name)!.id;
  const pattern = (name: string) => {
    const found = patterns.find((p) => p.name === name);
    if (!found) throw new Error(`no pattern ${name}`);
    return found;
  };

  const store = (await face.invoke('get_store')) as Record<string, unknown>;
  await face.invoke('save_store', { store: { ...store, name: 'テスト食堂', openWeekdays: 0b1111110 } });
  await face.invoke('set_setup_step', { step: 9 });

  const staffIds: number[] = [];
  for (let i = 0; i < staffCount; i++) {
    const roleIds = i % 3 === 2 ? [role('キッチン')] : i % 5 === 0 ? [role('ホール'), role('キッチン')] : [role('ホール')];
    const id = (await face.invoke('save_staff', {
      input: {
        id: null,
        name: personName(i),
        employment: i < 3 ? 'full_time' : 'part_time',
        status: 'active',
        startedOn: null,
        birthday: null,
        availableWeekdays: 127,
        availableFrom: null,
        availableTo: null,
        fixedWeekdays: 0,
        desiredDays: null,
        desiredHours: null,
        maxConsecutive: null,
        hourlyWage: 1100,
        monthlyWage: null,
        commuteFee: null,
        allowance: null,
        roleIds,
      },
    })) as number;
    staffIds.push(id);
  }

  const scale = Math.max(1, Math.round(staffCount / 10));
  await face.invoke('save_needs', {
    dayKind: 'normal',
    cells: [
      { roleId: role('ホール'), patternId: pattern('早番').id, count: 1 * scale },
      { roleId: role('ホール'), patternId: pattern('遅番').id, count: 1 * scale },
      { roleId: role('キッチン'), patternId: pattern('早番').id, count: 1 * scale },
    ],
  });
  return { staffIds, roles, patterns, pattern };
}

export const patternDuty = (staffId: number, date: string, patternId: number): Assignment => ({
  staffId,
  date,
  kind: 'pattern',
  patternId,
  fromMin: null,
  toMin: null,
  breakMin: null,
  overMustRest: false,
});
