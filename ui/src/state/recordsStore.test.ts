import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { WorkReport } from '../api/types';
import { fails, installFakeBridge } from '../test/fakeBridge';
import { RECORDS_UNLOCK_MS, useRecordsStore } from './recordsStore';

const report = (total: number): WorkReport => ({
  records: [],
  cost: { basis: 'plan', staff: [], total, ratesUnset: [], actualDays: 0 },
});
const legal = { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false };

beforeEach(() => {
  useRecordsStore.getState().lock();
  useRecordsStore.setState(useRecordsStore.getInitialState(), true);
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the records store', () => {
  it('opens the amounts for 15 minutes after a right PIN, renews on touch and locks at once', async () => {
    vi.useFakeTimers();
    installFakeBridge({ check_pin: ({ pin }) => pin === '1234' });
    const records = useRecordsStore.getState();
    expect(await records.unlock('9999')).toBe(false);
    expect(records.isUnlocked()).toBe(false);

    expect(await records.unlock('1234')).toBe(true);
    vi.advanceTimersByTime(10 * 60_000);
    expect(useRecordsStore.getState().isUnlocked()).toBe(true);
    useRecordsStore.getState().touch();
    vi.advanceTimersByTime(RECORDS_UNLOCK_MS - 1000);
    expect(useRecordsStore.getState().isUnlocked()).toBe(true);
    vi.advanceTimersByTime(1000);
    expect(useRecordsStore.getState().unlockedUntil).toBe(0);

    await useRecordsStore.getState().unlock('1234');
    useRecordsStore.getState().lock();
    expect(useRecordsStore.getState().isUnlocked()).toBe(false);
    // A touch while locked opens nothing.
    useRecordsStore.getState().touch();
    expect(useRecordsStore.getState().unlockedUntil).toBe(0);
  });

  it('reads one report on the plan basis and two on the actual one', async () => {
    const fake = installFakeBridge({
      work_report: ({ basis }) => report(basis === 'plan' ? 100 : 90),
      list_actual: [],
      legal_report: legal,
    });
    useRecordsStore.getState().setBasis('plan');
    await useRecordsStore.getState().load(2027, 1);
    expect(fake.argsOf('work_report').map((a) => a.basis)).toEqual(['plan']);
    expect(useRecordsStore.getState().planReport).toBe(useRecordsStore.getState().report);

    useRecordsStore.getState().setBasis('actual');
    await useRecordsStore.getState().load(2027, 1);
    expect(useRecordsStore.getState().report?.cost.total).toBe(90);
    expect(useRecordsStore.getState().planReport?.cost.total).toBe(100);
  });

  it('keeps what it showed when a load fails, and drops a load overtaken by a later one', async () => {
    const fake = installFakeBridge(
      { work_report: ({ month }) => report(month), list_actual: [], legal_report: legal },
      'window',
      { delay: (_name, args) => ((args as { month?: number }).month === 1 ? 30 : 0) },
    );
    useRecordsStore.getState().setBasis('plan');
    await Promise.all([useRecordsStore.getState().load(2027, 1), useRecordsStore.getState().load(2027, 2)]);
    expect(useRecordsStore.getState().report?.cost.total).toBe(2);

    fake.set('list_actual', fails('disk I/O error'));
    await expect(useRecordsStore.getState().load(2027, 3)).rejects.toBe('disk I/O error');
    expect(useRecordsStore.getState().report?.cost.total).toBe(2);
    expect(useRecordsStore.getState().loading).toBe(false);
  });
});
