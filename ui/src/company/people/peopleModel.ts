// What the people screens compute from the snapshot and from what the manager types, kept apart
// from how the screens look.

import type { Id, Person, Snapshot, TimeRange } from '../../api/types';
import { hasWeekday } from '../../lib/dates';
import { texts } from '../../lib/texts';
import { blankStaffInput } from '../../state/staffStore';
import { looseNumber } from '../../lib/numbers';

const p = texts.companyPeople;

// A person the editor starts from: every store's first, not yet confirmed, no limits.
export function newPerson(snapshot: Snapshot): Person {
  const home = snapshot.stores[0]?.id ?? 0;
  return {
    // The same blank record the single-store staff form starts from; a new person has id 0.
    staff: { ...structuredClone(blankStaffInput), id: 0, sortOrder: 0 },
    homeStoreId: home,
    memberships: [{ storeId: home, roleIds: [] }],
    maxMonthMinutes: null,
    maxEarlyCount: null,
    conditionsConfirmed: false,
  };
}

export function statusText(person: Person): string {
  if (!person.conditionsConfirmed) return p.unconfirmed;
  if (person.staff.status === 'active') return p.active;
  if (person.staff.status === 'leave') return p.leave;
  return p.retired;
}

export const storeName = (snapshot: Snapshot, id: Id) => snapshot.stores.find((s) => s.id === id)?.name ?? p.unregistered;

// The text is matched as typed: a leading space finds only names that hold that space.
export function searchPeople(people: readonly Person[], text: string): Person[] {
  return people.filter((person) => person.staff.name.includes(text));
}

// Another person's conditions, with what belongs to this human alone (name, dates, order, pay)
// left as it was.
export function copyConditions(edited: Person, source: Person): Person {
  const copy = structuredClone(source);
  const { id, name, birthday, startedOn, sortOrder, hourlyWage, monthlyWage, commuteFee, allowance } = edited.staff;
  return {
    ...copy,
    staff: { ...copy.staff, id, name, birthday, startedOn, sortOrder, hourlyWage, monthlyWage, commuteFee, allowance },
  };
}

// A home store is always one the person can work at.
export function withHome(person: Person, storeId: Id): Person {
  const member = person.memberships.some((ms) => ms.storeId === storeId);
  return {
    ...person,
    homeStoreId: storeId,
    memberships: member ? person.memberships : [...person.memberships, { storeId, roleIds: [] }],
  };
}

export function withMembership(person: Person, storeId: Id, on: boolean): Person {
  if (!on && storeId === person.homeStoreId) return person;
  const others = person.memberships.filter((ms) => ms.storeId !== storeId);
  const memberships = on
    ? person.memberships.some((ms) => ms.storeId === storeId)
      ? person.memberships
      : [...person.memberships, { storeId, roleIds: [] }]
    : others;
  return { ...person, memberships };
}

export function withRole(person: Person, storeId: Id, roleId: Id, on: boolean): Person {
  return {
    ...person,
    memberships: person.memberships.map((ms) => {
      if (ms.storeId !== storeId) return ms;
      const others = ms.roleIds.filter((id) => id !== roleId);
      return { ...ms, roleIds: on ? [...others, roleId] : others };
    }),
  };
}

// A number box scaled to what the record keeps (hours typed, minutes kept): empty is "not set",
// and the result is a whole number.
export function boxValue(text: string, scale = 1): number | null {
  const value = looseNumber(text);
  return value === null ? null : Math.round(value * scale);
}

// The names of a pasted column with the line each came from (counted from 1, blank lines too,
// as the manager sees them): a spreadsheet row gives its first cell, blank lines are dropped and
// repeats kept (two people may share a name).
export function pastedLines(text: string): { line: number; name: string }[] {
  return text
    .split(/\r?\n/)
    .map((row, index) => ({ line: index + 1, name: row.split('\t', 1)[0]!.trim() }))
    .filter(({ name }) => name !== '');
}

// What "use the common setting" means on each weekday of the hours editor: the person's common
// hours on the days ticked, nothing on the others.
export function commonHours(weekdays: number, from: number | null, to: number | null): TimeRange[][] {
  const range = { startMin: from ?? 0, endMin: Math.min(1440, to ?? 1440) };
  return Array.from({ length: 7 }, (_, day) => (hasWeekday(weekdays, day) ? [{ ...range }] : []));
}

// "09:30" for a time field of the day, empty when not set.
export function clockField(minutes: number | null): string {
  if (minutes === null) return '';
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${pad(Math.floor(minutes / 60) % 24)}:${pad(minutes % 60)}`;
}

export function fromClockField(text: string): number | null {
  const match = /^(\d{2}):(\d{2})/.exec(text);
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
}
