// The page's requests at start, sent once. The page's entry sends them before the rest of the
// page's code is evaluated (`sendAtStart`); the root takes what went out, or sends them itself when
// nothing did (its tests, a root mounted again).

import { companyStatus, startupNotice, startupTrouble } from '../api/commands';
import { useMonthStore } from '../state/monthStore';
import { useRosterStore } from '../state/rosterStore';
import { useStaffStore } from '../state/staffStore';

// Whether company mode is on, a trouble or notice from the program's own start, and (through the
// stores) the staff, the month and its roster. `roster` names the month whose roster went out.
export interface StartRequests {
  company: ReturnType<typeof companyStatus>;
  trouble: ReturnType<typeof startupTrouble>;
  notice: ReturnType<typeof startupNotice>;
  roster: string;
}

function sendStartRequests(): StartRequests {
  const company = companyStatus();
  void useStaffStore.getState().load();
  void useMonthStore.getState().load();
  const trouble = startupTrouble();
  const notice = startupNotice();
  // A failed roster load at start shows nothing: the grid stays empty and the next action says.
  const { year, month } = useMonthStore.getState();
  useRosterStore
    .getState()
    .loadMonth(year, month)
    .catch(() => undefined);
  // Their failures are taken up once the page has drawn; until then they are not left unhandled.
  for (const answer of [company, trouble, notice]) answer.catch(() => undefined);
  return { company, trouble, notice, roster: `${year}-${month}` };
}

let sentEarly: StartRequests | null = null;

// The core answers while the page's code is still being evaluated and its first frame drawn,
// rather than from the root's first effect on, after that frame.
export function sendStartRequestsNow(): void {
  sentEarly ??= sendStartRequests();
}

export function takeStartRequests(): StartRequests {
  const sent = sentEarly ?? sendStartRequests();
  sentEarly = null;
  return sent;
}
