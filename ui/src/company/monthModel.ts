// What the month tables and the day and duty editors read out of the company snapshot.

import type { DayStaffing, Duty, Id, Person, Snapshot } from '../api/types';
import { defaultBreakStart } from '../lib/dates';
import { texts } from '../lib/texts';

const m = texts.companyMonth;

// The people of the tables: the active ones, and anyone with a duty in the month.
export function shownPeople(snapshot: Snapshot): Person[] {
  const working = new Set(snapshot.duties.map((d) => d.personId));
  return snapshot.people.filter((p) => p.staff.status === 'active' || working.has(p.staff.id));
}

export const personOf = (snapshot: Snapshot, id: Id) => snapshot.people.find((p) => p.staff.id === id);
export const storeOf = (snapshot: Snapshot, id: Id) => snapshot.stores.find((s) => s.id === id);

// The people listed in one store's block: members of the store and anyone with a duty there.
export function peopleOfStore(snapshot: Snapshot, people: readonly Person[], storeId: Id): Person[] {
  return people.filter(
    (p) =>
      p.memberships.some((ms) => ms.storeId === storeId) ||
      snapshot.duties.some((d) => d.personId === p.staff.id && d.storeId === storeId),
  );
}

// One person's duties of one date, at one store or (null) at all, earliest first.
export function dutiesOf(snapshot: Snapshot, personId: Id, date: string, storeId: Id | null): Duty[] {
  return snapshot.duties
    .filter((d) => d.personId === personId && d.date === date && (storeId === null || d.storeId === storeId))
    .sort((a, b) => a.fromMin - b.fromMin);
}

export function lateTaskText(task: string | null): string {
  if (task === 'cleaning') return m.cleaning;
  if (task === 'closing') return m.closing;
  return '';
}

// "🔒 早番・早出・レジ締め係".
export function dutyText(duty: Duty): string {
  return `${duty.locked ? m.locked : ''}${duty.label}${duty.early ? m.early : ''}${lateTaskText(duty.lateTask)}`;
}

export const workMinutes = (duty: Pick<Duty, 'fromMin' | 'toMin' | 'breakMin'>) => duty.toMin - duty.fromMin - duty.breakMin;

export function coverageText(day: DayStaffing | undefined): { text: string; short: boolean } {
  if (day && day.missing > 0) return { text: m.missing(day.missing), short: true };
  if (day && day.need > 0) return { text: m.filled, short: false };
  return { text: m.noNeed, short: false };
}

export function hasConstraint(snapshot: Snapshot, personId: Id, date: string): boolean {
  return snapshot.issues.some((i) => i.kind === 'constraint' && i.personId === personId && i.date === date);
}

// The duty the day editor starts a new one from.
export function newDuty(personId: Id, storeId: Id, date: string): Duty {
  return {
    id: 0,
    personId,
    storeId,
    date,
    patternId: null,
    label: texts.companyDuty.customLabel,
    fromMin: 540,
    toMin: 1020,
    breakMin: 60,
    breakStartMin: 750,
    early: false,
    restAfter: 'none',
    locked: true,
    lateTask: null,
  };
}

// The duty made from one of its store's patterns; a pattern not found makes it a duty of its
// own times.
export function withPattern(snapshot: Snapshot, duty: Duty, patternId: Id | null): Duty {
  const store = storeOf(snapshot, duty.storeId);
  const pattern = patternId === null ? undefined : store?.patterns.find((p) => p.id === patternId);
  if (!pattern) return { ...duty, patternId: null, label: texts.companyDuty.customLabel, lateTask: null };
  const rule = store?.rules.patternRules.find((r) => r.patternId === pattern.id);
  return {
    ...duty,
    patternId: pattern.id,
    label: pattern.name,
    fromMin: pattern.startMin,
    toMin: pattern.endMin,
    breakMin: pattern.breakMin,
    breakStartMin: rule?.breakStartMin ?? defaultBreakStart(pattern.startMin, pattern.endMin, pattern.breakMin),
    restAfter: rule?.restAfter ?? 'none',
    early: snapshot.earlyPatterns.some((e) => e.storeId === duty.storeId && e.patternId === pattern.id),
    lateTask: null,
  };
}

// Whether the planning policy classes the duty as a late one that takes a task.
export function takesLateTask(snapshot: Snapshot, duty: Duty): boolean {
  const policy = snapshot.planningPolicy;
  if (!policy.enabled || !policy.assignLateTasks || duty.patternId === null) return false;
  const shiftClass = policy.shiftClasses.find((c) => c.storeId === duty.storeId && c.patternId === duty.patternId);
  return shiftClass?.kind === 'late';
}
