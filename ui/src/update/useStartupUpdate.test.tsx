import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fails, installFakeBridge } from '../test/fakeBridge';
import { useTransportForTests } from '../api/bridge';
import type { UpdateState } from '../api/types';
import { STARTUP_UPDATE_DELAY_MS, useStartupUpdate } from './useStartupUpdate';

const state = (change: Partial<UpdateState> = {}): UpdateState => ({
  current: '1.3.0',
  checkOn: true,
  lastChecked: '',
  found: '',
  shouldCheck: true,
  canInstall: true,
  blocked: '',
  ...change,
});

// The updater's part is loaded on first use; loaded here once, it answers at once in the tests.
beforeAll(async () => {
  await import('./updaterService');
});

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

async function afterDelay() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(STARTUP_UPDATE_DELAY_MS);
  });
}

describe('the start-up update run', () => {
  it('installs a version found by the day’s check when nobody has touched anything', async () => {
    let answer: (code: string) => void = () => undefined;
    const applied = new Promise<string>((resolve) => (answer = resolve));
    const sent: string[] = [];
    // The installation answers only when the test lets it.
    useTransportForTests({
      face: 'window',
      command: async (name) => {
        sent.push(name);
        if (name === 'apply_update') return { ok: true, value: await applied };
        return { ok: true, value: name === 'update_state' ? state() : null };
      },
      service: async () => ({ ok: true, value: { version: '1.4.0' } }),
    });
    const { result } = renderHook(() => useStartupUpdate());
    await act(async () => {
      await vi.advanceTimersByTimeAsync(STARTUP_UPDATE_DELAY_MS - 1);
    });
    expect(sent).toEqual([]);
    await afterDelay();
    await act(() => vi.waitFor(() => expect(result.current.installing).toBe(true), { timeout: 3_000 }));
    expect(result.current.offered).toBe('');
    expect(sent).toEqual(['update_state', 'update_state', 'update_checked', 'apply_update']);
    await act(async () => answer('not_installed'));
    expect(result.current).toMatchObject({ installing: false, offered: '1.4.0', putAside: false });
  });

  it('offers instead of installing after a key press, even one made during the check', async () => {
    const bridge = installFakeBridge({ update_state: state(), update_checked: null, apply_update: 'ok' });
    let release: () => void = () => undefined;
    bridge.updaterAnswer = () =>
      new Promise((resolve) => (release = () => resolve({ ok: true, value: { version: '1.4.0' } })));
    const { result } = renderHook(() => useStartupUpdate());
    await afterDelay();
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
    await act(async () => release());
    expect(result.current).toMatchObject({ installing: false, offered: '1.4.0' });
    expect(bridge.argsOf('apply_update')).toEqual([]);
  });

  it.each([
    ['the check is off and nothing is stored', state({ checkOn: false, shouldCheck: false }), false],
    ['already checked today', state({ shouldCheck: false, lastChecked: '2026-12-16' }), false],
  ])('does nothing when %s', async (_, reply) => {
    const bridge = installFakeBridge({ update_state: reply, apply_update: 'ok' });
    const { result } = renderHook(() => useStartupUpdate());
    await afterDelay();
    expect(bridge.calls.map((c) => c.name)).toEqual(['update_state']);
    expect(result.current.offered).toBe('');
  });

  it('installs a version stored earlier without checking again, the daily check off or not', async () => {
    const bridge = installFakeBridge({
      update_state: state({ checkOn: false, shouldCheck: false, found: '1.4.0' }),
      apply_update: 'ok',
    });
    const { result } = renderHook(() => useStartupUpdate());
    await afterDelay();
    expect(bridge.calls.map((c) => c.name)).toEqual(['update_state', 'apply_update']);
    expect(result.current.offered).toBe('1.4.0');
  });

  it('stops quietly when the state cannot be read', async () => {
    const bridge = installFakeBridge({ update_state: fails('busy') });
    const { result } = renderHook(() => useStartupUpdate());
    window.dispatchEvent(new MouseEvent('pointerdown'));
    await afterDelay();
    expect(bridge.calls.map((c) => c.name)).toEqual(['update_state']);
    expect(result.current.offered).toBe('');
  });
});
