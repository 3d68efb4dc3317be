// Edits of headquarters' planning policy. The form compares the policy as JSON text with the
// stored one, so every record made here has its keys in the order the core writes them: a saved
// policy that comes back in the next snapshot then reads as unchanged.

import type { Id, PersonProfile, PlanningPolicy, ShiftClass } from '../../api/types';
import { looseNumber } from '../../lib/numbers';

export type Grade = 'unspecified' | 'senior' | 'middle' | 'junior';
export type ClassKind = 'early' | 'late';

export function profileOf(p: PersonProfile): PersonProfile {
  return { personId: p.personId, grade: p.grade, canClean: p.canClean, canClose: p.canClose, jinjerId: p.jinjerId };
}

function shiftClassOf(storeId: Id, patternId: Id, kind: ClassKind): ShiftClass {
  return { storeId, patternId, kind };
}

// A person without a profile has no grade, may take neither late task and has no jinjer number.
export function defaultProfile(personId: Id): PersonProfile {
  return profileOf({ personId, grade: 'unspecified', canClean: false, canClose: false, jinjerId: '' });
}

export function shownProfile(policy: PlanningPolicy, personId: Id): PersonProfile {
  return policy.people.find((p) => p.personId === personId) ?? defaultProfile(personId);
}

export function clonePolicy(policy: PlanningPolicy): PlanningPolicy {
  return structuredClone(policy);
}

export function policyChanged(edited: PlanningPolicy, stored: PlanningPolicy): boolean {
  return JSON.stringify(edited) !== JSON.stringify(stored);
}

// The changed profile goes to the end of the list, in place of the person's old one.
export function withProfile(
  policy: PlanningPolicy,
  personId: Id,
  change: Partial<Omit<PersonProfile, 'personId'>>,
): PlanningPolicy {
  const changed = profileOf({ ...shownProfile(policy, personId), ...change, personId });
  return { ...policy, people: [...policy.people.filter((p) => p.personId !== personId), changed] };
}

export function classOf(policy: PlanningPolicy, storeId: Id, patternId: Id): ClassKind | null {
  const found = policy.shiftClasses.find((c) => c.storeId === storeId && c.patternId === patternId);
  return found?.kind === 'early' || found?.kind === 'late' ? found.kind : null;
}

// null leaves the pattern unclassified.
export function withClass(policy: PlanningPolicy, storeId: Id, patternId: Id, kind: ClassKind | null): PlanningPolicy {
  const rest = policy.shiftClasses.filter((c) => c.storeId !== storeId || c.patternId !== patternId);
  return { ...policy, shiftClasses: kind === null ? rest : [...rest, shiftClassOf(storeId, patternId, kind)] };
}

// A whole number in 0 to `max`; an emptied field counts as 0.
export function smallNumber(text: string): number {
  return looseNumber(text) ?? 0;
}

export const inRange = (value: number, max: number) => Number.isInteger(value) && value >= 0 && value <= max;
