// The day editor's form: its start values, the live worked time and the checks before saving.

import type { ActualWork, Id, WorkRecord } from '../api/types';
import { formatMinutes, parseTime } from '../lib/dates';
import { texts } from '../lib/texts';
import { plainNumberText } from '../lib/numbers';

export interface ActualForm {
  worked: boolean;
  start: string;
  end: string;
  breakText: string;
  note: string;
}

export function startForm(plan: WorkRecord | undefined, entry: ActualWork | undefined): ActualForm {
  return {
    worked: entry?.worked ?? true,
    start: formatMinutes(entry?.startMin ?? plan?.startMin ?? 540),
    end: formatMinutes(entry?.endMin ?? plan?.endMin ?? 1080),
    breakText: String(entry?.breakMin ?? plan?.breakMin ?? 0),
    note: entry?.note ?? '',
  };
}

// Shown while typing: never negative, 0 while a time cannot be read.
export function liveMinutes(form: ActualForm): number {
  const start = parseTime(form.start);
  const end = parseTime(form.end);
  if (start === null || end === null) return 0;
  const typed = Number(plainNumberText(form.breakText));
  const breakMin = Number.isFinite(typed) ? Math.max(0, Math.floor(typed)) : 0;
  return Math.max(0, end - start - breakMin);
}

// The record to save, or the sentence that says what to mend.
export function actualFromForm(staffId: Id, date: string, form: ActualForm): ActualWork | string {
  const note = form.note.trim();
  if (!form.worked) return { staffId, date, worked: false, startMin: null, endMin: null, breakMin: null, note };
  const start = parseTime(form.start);
  const end = parseTime(form.end);
  if (start === null || end === null) return texts.check.timeShape;
  if (end <= start) return texts.check.endBeforeStart;
  const breakText = plainNumberText(form.breakText);
  const breakMin = breakText === '' ? 0 : Number(breakText);
  if (!/^\d*$/.test(breakText) || !Number.isInteger(breakMin) || breakMin < 0) return texts.check.minutesShape;
  if (breakMin > end - start) return texts.check.breakTooLong;
  return { staffId, date, worked: true, startMin: start, endMin: end, breakMin, note };
}
