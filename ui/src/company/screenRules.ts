// The company screen's rules that do not draw anything: which tab may be left, which month may be
// opened, which stores stay selected and which issues are listed.

import type { Id, Issue, Snapshot, StoreView } from '../api/types';
import { nextMonth, prevMonth, type YearMonth } from '../lib/dates';
import { texts } from '../lib/texts';

export const companyTabs = [
  'stores',
  'people',
  'staff',
  'conditions',
  'help',
  'planning',
  'records',
  'issues',
  'settings',
] as const;
export type CompanyTab = (typeof companyTabs)[number];

// What the child panels report of work the user has not saved yet.
export interface PanelFlags {
  helpUnsaved: boolean;
  planningUnsaved: boolean;
  costUnsaved: boolean;
  recordsEditorOpen: boolean;
}

export const noPanelFlags: PanelFlags = {
  helpUnsaved: false,
  planningUnsaved: false,
  costUnsaved: false,
  recordsEditorOpen: false,
};

const t = texts.company;

// Why the tab cannot change now, or null. `draft` is an unsaved scheduling draft of the store
// conditions.
export function tabRefusal(flags: PanelFlags, draft: boolean, from: CompanyTab, to: CompanyTab): string | null {
  if (flags.recordsEditorOpen) return t.switchRecords;
  if (flags.costUnsaved) return t.switchCost;
  if (flags.helpUnsaved && to !== from) return t.switchHelp;
  if (flags.planningUnsaved && to !== from) return t.switchPlanning;
  if (draft && from === 'conditions' && to !== from) return t.switchConditions;
  return null;
}

export function monthRefusal(flags: PanelFlags, draft: boolean): string | null {
  if (flags.recordsEditorOpen) return t.switchRecords;
  if (flags.costUnsaved) return t.switchCost;
  if (flags.helpUnsaved) return t.monthHelp;
  if (flags.planningUnsaved) return t.monthPlanning;
  if (draft) return t.monthConditions;
  return null;
}

// The month one step away, or null past the months the core opens (2000 to 2100).
export function steppedMonth(year: number, month: number, step: -1 | 1): YearMonth | null {
  const next = step < 0 ? prevMonth(year, month) : nextMonth(year, month);
  return next.year < 2000 || next.year > 2100 ? null : next;
}

// The selection after a new snapshot: the chosen stores still there, in the chosen order; with
// none chosen, the first four.
export function fixedSelection(selected: readonly Id[], stores: readonly StoreView[]): Id[] {
  if (selected.length === 0) return stores.slice(0, 4).map((s) => s.id);
  return selected.filter((id) => stores.some((s) => s.id === id));
}

// The issues of the selected stores and those of no store, in the snapshot's order.
export function shownIssues(snapshot: Snapshot, selected: readonly Id[]): Issue[] {
  return snapshot.issues.filter((issue) => issue.storeId === null || selected.includes(issue.storeId));
}

// "04/30" of "2025-04-30"; nothing without a date.
export function issueDay(date: string | null): string {
  if (!date) return '';
  const [, month, day] = date.split('-');
  return `${month}/${day}`;
}
