// What the print and jinjer dialogs decide without drawing: the proposed file names, the duties
// that cannot be exported for want of a jinjer employee ID, and which warnings show.

import type { Id, Snapshot } from '../../api/types';
import { texts } from '../../lib/texts';

export type PrintKind = 'store' | 'overview' | 'person';
export const printKinds: readonly PrintKind[] = ['store', 'overview', 'person'];

export function pdfName(year: number, month: number, kind: PrintKind): string {
  return texts.companyPrint.fileName(year, month, texts.companyPrint.suffixes[kind]);
}

export function jinjerName(year: number, month: number, snapshot: Snapshot, storeId: Id): string {
  const store = snapshot.stores.find((s) => s.id === storeId);
  return texts.companyJinjer.fileName(year, month, store?.name ?? texts.companyJinjer.storeFallback);
}

// "2025-04-": the dates of the shown month begin with it.
export function monthPrefix(year: number, month: number): string {
  return `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}-`;
}

// The number of the store's duties in the month whose person has no jinjer employee ID.
export function dutiesWithoutJinjerId(snapshot: Snapshot, year: number, month: number, storeId: Id): number {
  const prefix = monthPrefix(year, month);
  const known = new Set(snapshot.planningPolicy.people.filter((p) => p.jinjerId !== '').map((p) => p.personId));
  return snapshot.duties.filter((d) => d.storeId === storeId && d.date.startsWith(prefix) && !known.has(d.personId)).length;
}

// A constraint issue of no store or of one of `storeIds` (every store when none is given).
export function hasConstraintIssue(snapshot: Snapshot, storeIds?: readonly Id[]): boolean {
  return snapshot.issues.some(
    (issue) =>
      issue.kind === 'constraint' && (storeIds === undefined || issue.storeId === null || storeIds.includes(issue.storeId)),
  );
}
