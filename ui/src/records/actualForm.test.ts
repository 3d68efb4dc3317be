import { describe, expect, it } from 'vitest';
import type { WorkRecord } from '../api/types';
import { texts } from '../lib/texts';
import { actualFromForm, liveMinutes, startForm } from './actualForm';

const plan: WorkRecord = {
  staffId: 3,
  date: '2026-05-04',
  day: 3,
  worked: true,
  startMin: 540,
  endMin: 1080,
  breakMin: 60,
  workMin: 480,
  nightMin: 0,
  isActual: false,
};

describe('the day editor', () => {
  it('starts from the entry, else the plan, else 9:00 to 18:00', () => {
    expect(startForm(plan, undefined)).toEqual({ worked: true, start: '9:00', end: '18:00', breakText: '60', note: '' });
    expect(startForm(undefined, undefined)).toMatchObject({ start: '9:00', end: '18:00', breakText: '0' });
    const entry = { staffId: 3, date: plan.date, worked: false, startMin: null, endMin: null, breakMin: null, note: '急用' };
    expect(startForm(plan, entry)).toEqual({ worked: false, start: '9:00', end: '18:00', breakText: '60', note: '急用' });
  });

  it('shows the worked time while typing, never below zero', () => {
    const form = startForm(plan, undefined);
    expect(liveMinutes(form)).toBe(480);
    expect(liveMinutes({ ...form, breakText: '45.9' })).toBe(495);
    expect(liveMinutes({ ...form, breakText: '900' })).toBe(0);
    expect(liveMinutes({ ...form, end: '18' })).toBe(0);
  });

  it.each([
    ['9:00 to 9:00', { end: '9:00' }, texts.check.endBeforeStart],
    ['a time without a colon', { start: '9' }, texts.check.timeShape],
    ['a break of 600 minutes', { breakText: '600' }, texts.check.breakTooLong],
    ['a break with a fraction', { breakText: '45.5' }, texts.check.minutesShape],
    ['a negative break', { breakText: '-5' }, texts.check.minutesShape],
  ])('refuses %s', (_, change, message) => {
    expect(actualFromForm(3, plan.date, { ...startForm(plan, undefined), ...change })).toBe(message);
  });

  it('saves an absence with no times whatever the fields hold, and the note trimmed', () => {
    const form = { ...startForm(plan, undefined), worked: false, end: 'x', note: ' 風邪 ' };
    expect(actualFromForm(3, plan.date, form)).toEqual({
      staffId: 3,
      date: plan.date,
      worked: false,
      startMin: null,
      endMin: null,
      breakMin: null,
      note: '風邪',
    });
    expect(actualFromForm(3, plan.date, { ...startForm(plan, undefined), breakText: '' })).toMatchObject({
      startMin: 540,
      endMin: 1080,
      breakMin: 0,
    });
  });
});
