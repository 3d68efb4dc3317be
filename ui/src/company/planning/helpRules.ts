// The help rules form without drawing: the travel pairs and early patterns as the user edits them,
// and whether they still say what the company document says.

import type { EarlyPattern, Id, Snapshot, Travel } from '../../api/types';
import { plainNumberText } from '../../lib/numbers';

export interface HelpRules {
  // As typed: the field is required, so an emptied one must stay visibly empty.
  defaultMinutes: string;
  travel: Travel[];
  earlyPatterns: EarlyPattern[];
}

export function helpRulesOf(snapshot: Snapshot): HelpRules {
  return {
    defaultMinutes: String(snapshot.defaultTravelMinutes),
    travel: snapshot.travel,
    earlyPatterns: snapshot.earlyPatterns,
  };
}

// A whole number of minutes in 0 to 180, or null.
export function travelMinutes(text: string): number | null {
  if (plainNumberText(text) === '') return null;
  const value = Number(plainNumberText(text));
  return Number.isInteger(value) && value >= 0 && value <= 180 ? value : null;
}

// A pair means the same in either direction, and the list's order means nothing.
const travelText = (list: readonly Travel[]) =>
  JSON.stringify(
    list
      .map((entry) => [Math.min(entry.storeA, entry.storeB), Math.max(entry.storeA, entry.storeB), entry.minutes])
      .sort(byNumbers),
  );

const earlyText = (list: readonly EarlyPattern[]) =>
  JSON.stringify(list.map((entry) => [entry.storeId, entry.patternId]).sort(byNumbers));

function byNumbers(a: number[], b: number[]): number {
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return a[i]! - b[i]!;
  return 0;
}

export function helpRulesChanged(rules: HelpRules, snapshot: Snapshot): boolean {
  return (
    travelMinutes(rules.defaultMinutes) !== snapshot.defaultTravelMinutes ||
    travelText(rules.travel) !== travelText(snapshot.travel) ||
    earlyText(rules.earlyPatterns) !== earlyText(snapshot.earlyPatterns)
  );
}

const samePair = (entry: Travel, a: Id, b: Id) =>
  (entry.storeA === a && entry.storeB === b) || (entry.storeA === b && entry.storeB === a);

// The pair's own minutes, replacing what the list held for the two stores in either direction.
export function withPair(list: readonly Travel[], storeA: Id, storeB: Id, minutes: number): Travel[] {
  return [...list.filter((entry) => !samePair(entry, storeA, storeB)), { storeA, storeB, minutes }];
}

export function isEarly(list: readonly EarlyPattern[], storeId: Id, patternId: Id): boolean {
  return list.some((entry) => entry.storeId === storeId && entry.patternId === patternId);
}

export function withEarly(list: readonly EarlyPattern[], storeId: Id, patternId: Id, on: boolean): EarlyPattern[] {
  const rest = list.filter((entry) => entry.storeId !== storeId || entry.patternId !== patternId);
  return on ? [...rest, { storeId, patternId }] : rest;
}
