// Looking for a newer version and installing it: the two helpers the start-up run and the
// settings card share. Neither ever rejects: every failure becomes an outcome.

import { applyUpdate, updateChecked, updateState } from '../api/commands';
import { texts } from '../lib/texts';

export type CheckOutcome =
  | { kind: 'not_ready' }
  | { kind: 'latest' }
  | { kind: 'found'; version: string }
  | { kind: 'offline' };

export const updateStatusCodes: ReadonlySet<string> = new Set([
  'ok',
  'not_installed',
  'no_space',
  'backup_failed',
  'offline',
  'no_update',
  'not_ready',
  'failed',
]);

export const CHECK_LIMIT_MS = 5_000;

function within<T>(promise: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the update check took too long')), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

export async function checkForUpdate(): Promise<CheckOutcome> {
  try {
    const state = await updateState();
    if (!state) return { kind: 'not_ready' };
  } catch {
    return { kind: 'not_ready' };
  }
  try {
    const { checkRelease } = await import('./updaterService');
    const release = await within(checkRelease(), CHECK_LIMIT_MS);
    // Only a finished check is stamped: a failed one is tried again at the next start.
    if (release === null) {
      await updateChecked(null).catch(() => undefined);
      return { kind: 'latest' };
    }
    await updateChecked(release.version).catch(() => undefined);
    return { kind: 'found', version: release.version };
  } catch {
    return { kind: 'offline' };
  }
}

export async function installUpdate(): Promise<string> {
  try {
    const code: unknown = await applyUpdate();
    return typeof code === 'string' && updateStatusCodes.has(code) ? code : 'failed';
  } catch {
    return 'failed';
  }
}

export function updateStatusText(code: string): string {
  switch (code) {
    case 'not_installed':
      return texts.update.notInstalled;
    case 'no_space':
      return texts.update.noSpace;
    case 'backup_failed':
      return texts.update.backupFailed;
    case 'offline':
      return texts.update.offline;
    case 'no_update':
      return texts.update.latest;
    case 'not_ready':
      return texts.update.notReady;
    default:
      return texts.update.installFailed;
  }
}

// "2026-03-05" → "2026年3月5日"; anything else (the core's "unknown" among them) → "".
export function checkDateText(text: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return '';
  return `${Number(match[1])}年${Number(match[2])}月${Number(match[3])}日`;
}
