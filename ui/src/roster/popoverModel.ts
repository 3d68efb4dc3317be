// What the cell popover says about a duty and about a replacement candidate.

import type { Candidate, Id, Pattern, Store } from '../api/types';
import { formatMinutes, parseTime } from '../lib/dates';
import { texts } from '../lib/texts';
import type { CellDuty } from '../state/rosterStore';
import { patternSpan, type PatternMap } from './gridModel';

export function currentDutyText(duty: CellDuty, patterns: PatternMap): string {
  if (duty === null) return texts.popover.notDecided;
  if (duty.kind === 'rest') return texts.popover.rest;
  if (duty.kind === 'custom') return texts.format.time(duty.from, duty.to);
  const pattern = patterns.get(duty.patternId);
  return pattern ? `${pattern.name} ${patternSpan(pattern)}` : texts.cell.unknown;
}

// The own-time inputs start from the duty's times, else the store's opening hours, else 9 to 18.
export function timeInputsFor(duty: CellDuty, patterns: PatternMap, store: Store | null): { from: string; to: string } {
  if (duty?.kind === 'custom') return { from: duty.from, to: duty.to };
  const pattern: Pattern | undefined = duty?.kind === 'pattern' ? patterns.get(duty.patternId) : undefined;
  if (pattern) return { from: formatMinutes(pattern.startMin), to: formatMinutes(pattern.endMin) };
  return { from: formatMinutes(store?.openFrom ?? 540), to: formatMinutes(store?.openTo ?? 1080) };
}

// The break the own times keep: the one the cell had.
export function breakOf(duty: CellDuty, patterns: PatternMap): number {
  if (duty?.kind === 'custom') return duty.breakMin;
  if (duty?.kind === 'pattern') return patterns.get(duty.patternId)?.breakMin ?? 0;
  return 0;
}

export type OwnTimes = { duty: CellDuty } | { error: string };

export function readOwnTimes(fromText: string, toText: string, breakMin: number): OwnTimes {
  const from = parseTime(fromText);
  const to = parseTime(toText);
  if (from === null || to === null) return { error: texts.check.timeShape };
  if (to <= from) return { error: texts.check.endBeforeStart };
  return { duty: { kind: 'custom', from: formatMinutes(from), to: formatMinutes(to), breakMin } };
}

// Someone who already works the replaced pattern that day would only take the person's place by
// leaving his own: the day ends one short while the change looks done.
const holdsPattern = (c: Candidate, patternId: Id) => c.now === 'working' && c.nowPatternId === patternId;

// Whether the candidate may take over the duty of pattern `patternId`.
export const isSelectable = (c: Candidate, patternId: Id) =>
  c.available && c.canRole && c.timeOk && c.wish !== 'must_rest' && !holdsPattern(c, patternId);

export function candidateNote(c: Candidate, patterns: PatternMap, patternId: Id): { text: string; bad: boolean } {
  const note = texts.replace.note;
  if (!c.available) return { text: note.notAvailable, bad: true };
  if (!c.canRole) return { text: note.cannotRole, bad: true };
  if (!c.timeOk) return { text: note.timeNg, bad: true };
  if (c.wish === 'must_rest') return { text: note.mustRest, bad: true };
  if (c.now === 'working') {
    const name = c.nowPatternId == null ? '' : (patterns.get(c.nowPatternId)?.name ?? '');
    if (holdsPattern(c, patternId)) return { text: note.samePattern(name), bad: true };
    return { text: note.working(name), bad: false };
  }
  if (c.wish === 'prefer_rest') return { text: note.preferRest, bad: false };
  if (c.runIfPlaced > c.maxConsecutive) return { text: note.longRun(c.runIfPlaced), bad: false };
  if (c.now === 'rest') return { text: note.rest, bad: false };
  return { text: note.free, bad: false };
}
