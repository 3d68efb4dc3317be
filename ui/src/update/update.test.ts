import { afterEach, describe, expect, it, vi } from 'vitest';
import type { UpdateState } from '../api/types';
import { fails, installFakeBridge } from '../test/fakeBridge';
import { checkDateText, checkForUpdate, installUpdate, updateStatusText } from './update';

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

afterEach(() => {
  vi.useRealTimers();
});

describe('checking for a newer version', () => {
  it('stamps the day with what it found', async () => {
    const bridge = installFakeBridge({ update_state: state(), update_checked: null });
    bridge.updaterAnswer = { ok: true, value: { version: '1.4.0', notes: '', pubDate: '' } };
    expect(await checkForUpdate()).toEqual({ kind: 'found', version: '1.4.0' });
    bridge.updaterAnswer = { ok: true, value: null };
    expect(await checkForUpdate()).toEqual({ kind: 'latest' });
    expect(bridge.argsOf('update_checked')).toEqual([{ found: '1.4.0' }, { found: null }]);
  });

  it('records nothing when the check fails, and says not ready without a state', async () => {
    const bridge = installFakeBridge({ update_state: state(), update_checked: fails('locked') });
    bridge.updaterAnswer = { ok: false, error: 'offline' };
    expect(await checkForUpdate()).toEqual({ kind: 'offline' });
    expect(bridge.argsOf('update_checked')).toEqual([]);

    // A failing stamp does not change the outcome.
    bridge.updaterAnswer = { ok: true, value: null };
    expect(await checkForUpdate()).toEqual({ kind: 'latest' });

    bridge.set('update_state', fails('Command update_state not found'));
    expect(await checkForUpdate()).toEqual({ kind: 'not_ready' });
  });

  it('gives up after five seconds and stamps nothing', async () => {
    vi.useFakeTimers();
    const bridge = installFakeBridge({ update_state: state(), update_checked: null });
    bridge.updaterAnswer = () => new Promise(() => undefined);
    const outcome = checkForUpdate();
    await vi.advanceTimersByTimeAsync(4_999);
    let settled = false;
    void outcome.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toEqual({ kind: 'offline' });
    expect(bridge.argsOf('update_checked')).toEqual([]);
  });
});

describe('installing', () => {
  it.each([
    ['ok', 'ok'],
    ['no_space', 'no_space'],
    ['install_failed', 'failed'],
  ])('%s answers %s', async (reply, code) => {
    installFakeBridge({ apply_update: reply });
    expect(await installUpdate()).toBe(code);
  });

  it('turns a failed request into failed', async () => {
    installFakeBridge({ apply_update: fails('busy') });
    expect(await installUpdate()).toBe('failed');
  });

  it('words each outcome', () => {
    expect(updateStatusText('no_update')).toBe('いまお使いのものが、いちばん新しい版です。');
    expect(updateStatusText('install_failed')).toBe('新しくできませんでした。いまお使いの版は、そのままお使いいただけます。');
    expect(updateStatusText('not_installed')).toMatch(/^このアプリを「アプリケーション」フォルダに移してから/);
  });

  it('writes the day of the last check in Japanese, and nothing for any other text', () => {
    expect(checkDateText('2026-03-05')).toBe('2026年3月5日');
    expect(checkDateText('unknown')).toBe('');
    expect(checkDateText('2026-3-5')).toBe('');
  });
});
