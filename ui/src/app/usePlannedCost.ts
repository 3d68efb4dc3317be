import { useEffect, useState } from 'react';
import { workReport } from '../api/commands';
import type { Pattern, Staff, Store } from '../api/types';
import type { AssignmentMap } from '../state/rosterStore';

export type PlannedCost = 'loading' | 'unavailable' | number;

export interface PlannedCostInputs {
  year: number;
  month: number;
  locked: boolean;
  hasRoster: boolean;
  assignments: AssignmentMap;
  staff: Staff[];
  patterns: Pattern[];
  store: Store | null;
  tab: string;
}

// The month's planned labour cost for the status bar. Any change of an input (by identity)
// forgets the last answer; an answer that comes back after the inputs changed is dropped.
export function usePlannedCost(inputs: PlannedCostInputs): PlannedCost {
  const { year, month, locked, hasRoster, assignments, staff, patterns, store, tab } = inputs;
  const [kept, setKept] = useState<{ for: unknown[]; value: PlannedCost } | null>(null);
  const key = [year, month, locked, hasRoster, assignments, staff, patterns, store, tab];

  useEffect(() => {
    if (locked || !hasRoster || !store) return undefined;
    let current = true;
    const asked = [year, month, locked, hasRoster, assignments, staff, patterns, store, tab];
    workReport(year, month, 'plan').then(
      (report) => current && setKept({ for: asked, value: report.cost.total }),
      () => current && setKept({ for: asked, value: 'unavailable' }),
    );
    return () => {
      current = false;
    };
    // The nine inputs are the dependencies, compared by identity.
  }, key);

  if (kept && kept.for.length === key.length && kept.for.every((v, i) => Object.is(v, key[i]))) return kept.value;
  return 'loading';
}
