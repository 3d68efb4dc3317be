// The platform updater's check, loaded the first time the interface looks for a newer version:
// most starts never need it.

import { invokeService } from '../api/bridge';

export interface FoundRelease {
  version: string;
}

// Null when nothing newer is offered; rejects when the check could not be made.
export async function checkRelease(): Promise<FoundRelease | null> {
  const answer = await invokeService('updater', {});
  if (answer === null || answer === undefined) return null;
  if (typeof answer !== 'object') throw new Error('unreadable answer of the update check');
  const version = (answer as { version?: unknown }).version;
  return { version: typeof version === 'string' ? version : '' };
}
