// Seeds shared by the screens' specs, sent through the command surface.

import type { BrowserFace } from './program';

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

export type StaffRecord = {
  id: number;
  name: string;
  status: string;
  birthday: string | null;
  roleIds: number[];
  [key: string]: unknown;
};

// The month the page shows first: the one after the current month.
export function shownMonth(now = new Date()): { year: number; month: number } {
  const month = now.getMonth() + 2;
  return month === 13 ? { year: now.getFullYear() + 1, month: 1 } : { year: now.getFullYear(), month };
}

export const isoDate = (year: number, month: number, day: number) =>
  `${year}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;

export function dateOf(day: number): string {
  const { year, month } = shownMonth();
  return isoDate(year, month, day);
}

// "1月4日（月）", as the screens write a day of the shown month.
export function dayLabelOf(day: number): string {
  const { year, month } = shownMonth();
  const weekday = '日月火水木金土'[new Date(year, month - 1, day).getDay()];
  return `${month}月${day}日（${weekday}）`;
}

// A store past its setup, so the working shell shows.
export async function finishSetup(face: BrowserFace): Promise<void> {
  await face.invoke('set_setup_step', { step: 9 });
}

// What a new person starts from, as the staff form sends it; a seed overrides what it needs.
export function staffInput(patch: Partial<StaffRecord> = {}): object {
  return {
    id: null,
    name: '',
    employment: 'part_time',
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
    hourlyWage: null,
    monthlyWage: null,
    commuteFee: null,
    allowance: null,
    roleIds: [],
    ...patch,
  };
}

export async function saveStaff(face: BrowserFace, patch: Partial<StaffRecord>): Promise<number> {
  return (await face.invoke('save_staff', { input: staffInput(patch) })) as number;
}

export async function addStaff(face: BrowserFace, name: string, hourlyWage: number | null = 1200): Promise<number> {
  return saveStaff(face, { name, hourlyWage });
}

export async function listStaff(face: BrowserFace, includeRetired = false): Promise<StaffRecord[]> {
  return (await face.invoke('list_staff', { includeRetired })) as StaffRecord[];
}

// 9:00 to 18:00 with an hour's break on a day of the shown month.
export async function planDay(face: BrowserFace, staffId: number, day: number): Promise<void> {
  await face.invoke('set_assignment', {
    assignment: {
      staffId,
      date: dateOf(day),
      kind: 'custom',
      patternId: null,
      fromMin: 540,
      toMin: 1080,
      breakMin: 60,
      overMustRest: false,
    },
  });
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

// The roles and patterns a fresh store comes with, found by name.
async function storeDefaults(face: BrowserFace) {
  const roles = (await face.invoke('list_roles')) as Role[];
  const patterns = (await face.invoke('list_patterns')) as Pattern[];
  const role = (name: string) => roles.find((r) => r.name === name)!.id;
  const pattern = (name: string) => {
    const found = patterns.find((p) => p.name === name);
    if (!found) throw new Error(`no pattern ${name}`);
    return found;
  };
  return { roles, patterns, role, pattern };
}

// The shop's name and open weekdays (bit 0 Sunday), set-up finished.
async function openShop(face: BrowserFace, openWeekdays: number): Promise<void> {
  const store = (await face.invoke('get_store')) as Record<string, unknown>;
  await face.invoke('save_store', { store: { ...store, name: 'テスト食堂', openWeekdays } });
  await finishSetup(face);
}

export interface Shop {
  staffIds: number[];
  roles: Role[];
  patterns: Pattern[];
  pattern(name: string): Pattern;
}

const familyNames = ['佐藤', '鈴木', '高橋', '田中', '伊藤', '渡辺', '山本', '中村', '小林', '加藤', '吉田', '山田'];
const givenNames = ['花子', '太郎', '美咲', '健太', '陽菜', '翔', '結衣', '大輝', '葵', '蓮'];

export const personName = (i: number) => `${familyNames[i % familyNames.length]} ${givenNames[Math.floor(i / familyNames.length) % givenNames.length]}${i >= 120 ? i : ''}`;

// A small shop for the roster's tests and benchmark: staff with roles, the seeded patterns, needs
// on ordinary days, Sundays closed.
export async function seedShop(face: BrowserFace, staffCount: number): Promise<Shop> {
  const { roles, patterns, role, pattern } = await storeDefaults(face);
  await openShop(face, 0b1111110);

  const staffIds: number[] = [];
  for (let i = 0; i < staffCount; i++) {
    const roleIds = i % 3 === 2 ? [role('キッチン')] : i % 5 === 0 ? [role('ホール'), role('キッチン')] : [role('ホール')];
    staffIds.push(await saveStaff(face, { name: personName(i), employment: i < 3 ? 'full_time' : 'part_time', hourlyWage: 1100, roleIds }));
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

export interface DialogShop {
  year: number;
  month: number;
  staffIds: number[];
  // The date text of a day of the shown month.
  date(day: number): string;
}

// For the roster's dialogs: five hall staff, one early and one late person needed on ordinary
// days; the 29th is a busy day needing more early staff than there are, so the roster always has
// a concern with a day far to the right of the grid.
export async function seedDialogShop(face: BrowserFace): Promise<DialogShop> {
  const { year, month } = shownMonth();
  const { role, pattern } = await storeDefaults(face);
  const hall = role('ホール');
  const early = pattern('早番').id;
  const late = pattern('遅番').id;

  await openShop(face, 127);
  const staffIds: number[] = [];
  for (const name of ['佐藤 花子', '鈴木 太郎', '高橋 美咲', '田中 健太', '伊藤 陽菜']) {
    staffIds.push(await saveStaff(face, { name, hourlyWage: 1100, roleIds: [hall] }));
  }
  await face.invoke('save_needs', {
    dayKind: 'normal',
    cells: [
      { roleId: hall, patternId: early, count: 1 },
      { roleId: hall, patternId: late, count: 1 },
    ],
  });
  await face.invoke('save_needs', { dayKind: 'busy', cells: [{ roleId: hall, patternId: early, count: 9 }] });
  await face.invoke('save_calendar_day', { date: dateOf(29), kind: 'busy', note: '' });
  return { year, month, staffIds, date: dateOf };
}
