// Seeds shared by the screens' specs, sent through the command surface.

import type { BrowserFace } from './program';

// The month the page shows first: the one after the current month.
export function shownMonth(now = new Date()): { year: number; month: number } {
  const month = now.getMonth() + 2;
  return month === 13 ? { year: now.getFullYear() + 1, month: 1 } : { year: now.getFullYear(), month };
}

export function dateOf(day: number): string {
  const { year, month } = shownMonth();
  return `${year}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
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

export async function addStaff(face: BrowserFace, name: string, hourlyWage: number | null = 1200): Promise<number> {
  return (await face.invoke('save_staff', {
    input: {
      id: null,
      name,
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
      hourlyWage,
      monthlyWage: null,
      commuteFee: null,
      allowance: null,
      roleIds: [],
    },
  })) as number;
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
