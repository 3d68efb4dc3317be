// The page's requests at start, sent once. The page's entry sends them before the rest of the
// page's code is evaluated (`sendAtStart`); the root takes what went out, or sends them itself when
// nothing did (its tests, a root mounted again).

import { companyStatus, listStoreProfiles, startupNotice, startupTrouble } from '../api/commands';
import type { Profiles } from '../api/types';
import { useMonthStore } from '../state/monthStore';
import { useRosterStore } from '../state/rosterStore';
import { useStaffStore } from '../state/staffStore';

// An answer as far as it has come: not yet (undefined), given, or failed.
export type Known<T> = { ok: true; value: T } | { ok: false; error: unknown } | undefined;

// Whether company mode is on, a trouble or notice from the program's own start, and (through the
// stores) the staff, the month and its roster. `roster` names the month whose roster went out;
// `known` holds the three answers of the root's own as they come in, and `answered` settles once
// every request here has been answered, well or not.
export interface StartRequests {
  company: ReturnType<typeof companyStatus>;
  trouble: ReturnType<typeof startupTrouble>;
  notice: ReturnType<typeof startupNotice>;
  roster: string;
  known: {
    company: Known<Awaited<ReturnType<typeof companyStatus>>>;
    trouble: Known<Awaited<ReturnType<typeof startupTrouble>>>;
    notice: Known<Awaited<ReturnType<typeof startupNotice>>>;
  };
  answered: Promise<void>;
}

// Nothing answered yet; a fresh object, as the requests fill theirs in.
const nothingKnown = (): StartRequests['known'] => ({ company: undefined, trouble: undefined, notice: undefined });

// The store list, asked for with the start's requests so that the store strip is drawn whole in
// the shell's first drawing, above the grid, and never pushes the grid down once it shows.
export interface StartStores {
  list: Promise<Profiles>;
  known: Known<Profiles>;
}

let storesEarly: StartStores | null = null;

function sendStartRequests(): StartRequests {
  const company = companyStatus();
  const stores: StartStores = { list: listStoreProfiles(), known: undefined };
  stores.list.then((value) => (stores.known = { ok: true, value }), (error: unknown) => (stores.known = { ok: false, error }));
  storesEarly = stores;
  const staff = useStaffStore.getState().load();
  const conditions = useMonthStore.getState().load();
  const trouble = startupTrouble();
  const notice = startupNotice();
  // A roster that cannot be read at start is the grid's to tell, with a way to read it again.
  const { year, month } = useMonthStore.getState();
  const roster = useRosterStore
    .getState()
    .loadMonth(year, month)
    .catch(() => undefined);
  const known = nothingKnown();
  // Also keeps their failures from going unhandled until the root takes them up.
  company.then((value) => (known.company = { ok: true, value }), (error: unknown) => (known.company = { ok: false, error }));
  trouble.then((value) => (known.trouble = { ok: true, value }), (error: unknown) => (known.trouble = { ok: false, error }));
  notice.then((value) => (known.notice = { ok: true, value }), (error: unknown) => (known.notice = { ok: false, error }));
  const answered = Promise.allSettled([company, stores.list, staff, conditions, trouble, notice, roster]).then(() => undefined);
  return { company, trouble, notice, roster: `${year}-${month}`, known, answered };
}

let sentEarly: StartRequests | null = null;

// The core answers while the page's code is still being evaluated and its first frame drawn,
// rather than from the root's first effect on, after that frame.
export function sendStartRequestsNow(): void {
  sentEarly ??= sendStartRequests();
}

// Settles once the requests sent early have all been answered (at once when none went out), or
// after `waitMs` at the latest.
export function startAnswered(waitMs: number): Promise<void> {
  const answered = sentEarly?.answered ?? Promise.resolve();
  return Promise.race([answered, new Promise<void>((resolve) => setTimeout(resolve, waitMs))]);
}

// What the requests sent early have answered so far, without taking them: the root's first
// drawing starts from it.
export function knownAtStart(): StartRequests['known'] {
  return sentEarly?.known ?? nothingKnown();
}

export function takeStartRequests(): StartRequests {
  const sent = sentEarly ?? sendStartRequests();
  sentEarly = null;
  return sent;
}

// The store list sent at start, once, for the store strip that mounts first; null when none went
// out or it was taken already (a strip mounted again reads the list afresh).
export function takeStartStores(): StartStores | null {
  const sent = storesEarly;
  storesEarly = null;
  return sent;
}
