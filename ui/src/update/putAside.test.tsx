import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTransportForTests } from '../api/bridge';
import type { UpdateState } from '../api/types';
import { STARTUP_UPDATE_DELAY_MS, useStartupUpdate } from './useStartupUpdate';

const found: UpdateState = {
  current: '1.3.0',
  checkOn: true,
  lastChecked: '',
  found: '1.4.0',
  shouldCheck: false,
  canInstall: true,
  blocked: '',
};

beforeAll(async () => {
  await import('./updaterService');
});
beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the update banner put aside during an automatic installation', () => {
  it.each<[string, string, boolean]>([
    ['comes back when the installation is refused', 'not_installed', false],
    ['comes back when the disk is full', 'no_space', false],
    ['comes back when the installation fails', 'failed', false],
    ['stays aside when the installation went through', 'ok', true],
  ])('%s', async (_case, code, putAside) => {
    let answer: (code: string) => void = () => undefined;
    const applied = new Promise<string>((resolve) => (answer = resolve));
    useTransportForTests({
      face: 'window',
      command: async (name) => (name === 'apply_update' ? { ok: true, value: await applied } : { ok: true, value: found }),
      service: async () => ({ ok: true, value: null }),
    });
    const { result } = renderHook(() => useStartupUpdate());
    await act(async () => {
      await vi.advanceTimersByTimeAsync(STARTUP_UPDATE_DELAY_MS);
    });
    await act(() => vi.waitFor(() => expect(result.current.installing).toBe(true)));
    act(() => result.current.putBannerAside());
    await act(async () => answer(code));
    await act(() => vi.waitFor(() => expect(result.current.installing).toBe(false)));
    expect(result.current).toMatchObject({ offered: '1.4.0', putAside });
  });
});
