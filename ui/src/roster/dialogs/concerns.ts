// What the roster dialogs share about concerns: the names a finding is worded with, and the one
// count that the toolbar, the concerns dialog and the save dialog all show.

import type { Finding, LegalReport } from '../../api/types';
import { groupFindings, orderFindings, type FindingEntry, type NamingContext } from '../../lib/findings';
import { useMonthStore } from '../../state/monthStore';
import { useStaffStore } from '../../state/staffStore';

export function useNamingContext(): NamingContext {
  const staff = useStaffStore((s) => s.staff);
  const roles = useStaffStore((s) => s.roles);
  const patterns = useMonthStore((s) => s.patterns);
  const coverage = useMonthStore((s) => s.coverage);
  return { staff, roles, patterns, coverage };
}

export interface ConcernEntries {
  diagnosis: FindingEntry[];
  legal: FindingEntry[];
}

// Diagnosis entries by importance; labour-law entries in the report's own order.
export function concernEntries(concerns: readonly Finding[], legal: LegalReport | null): ConcernEntries {
  return { diagnosis: orderFindings(groupFindings(concerns)), legal: groupFindings(legal?.findings ?? []) };
}

export function concernTotal(concerns: readonly Finding[], legal: LegalReport | null): number {
  const { diagnosis, legal: law } = concernEntries(concerns, legal);
  return diagnosis.length + law.length;
}
