// What the interface benchmarks install in the page before its own script, and the helpers that
// read it. The probe wraps fetch: it notes when each command went out and when its answer had
// been read, how many are on their way, and the first painted frame in which the grid's day
// cells read one of the targets (a paint counts at the first `setTimeout` after the next
// animation frame). Times are the page's own clock; `epoch` adds the page's time origin, so that
// times of two page loads (a reload) compare.

import type { Page } from '@playwright/test';

import type { BrowserFace } from '../../e2e/harness/program';
import { isoDate, type Assignment, type Pattern } from '../../e2e/harness/seed';

export interface Probe {
  sent: Record<string, number[]>;
  answered: Record<string, number>;
  // What every day cell of the grid reads, in order, once a month is shown; empty: not watching.
  targets: string[];
  painted: number | null;
  writes: number[];
  pending: number;
}

declare global {
  interface Window {
    __probe: Probe;
  }
}

// Serialised into the page by addInitScript: it must not use anything from this module.
export function installProbe(targets: string[]) {
  const probe: Probe = { sent: {}, answered: {}, targets, painted: null, writes: [], pending: 0 };
  window.__probe = probe;
  const original = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const started = performance.now();
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    const match = /\/invoke\/([^/?#]+)$/.exec(url);
    const name = match ? decodeURIComponent(match[1]!) : null;
    if (name !== null) (probe.sent[name] ??= []).push(started);
    probe.pending += 1;
    try {
      const response = await original(input, init);
      if (name !== null) {
        await response.clone().arrayBuffer();
        probe.answered[name] = performance.now();
        if (name === 'set_assignment') probe.writes.push(performance.now() - started);
      }
      return response;
    } finally {
      probe.pending -= 1;
    }
  };
  const shown = () => [...document.querySelectorAll('[data-cell]')].map((cell) => cell.textContent).join('|');
  new MutationObserver(() => {
    if (probe.painted !== null || probe.targets.length === 0 || !probe.targets.includes(shown())) return;
    probe.painted = -1;
    requestAnimationFrame(() => setTimeout(() => (probe.painted = performance.now()), 0));
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

export const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
};

export const summary = (values: number[]) =>
  `median ${median(values).toFixed(1)} ms, fastest ${Math.min(...values).toFixed(1)} ms, slowest ${Math.max(...values).toFixed(1)} ms (n=${values.length})`;

// What the grid's day cells read for a month, row by row: "-" on closed days (the seeded shops
// close on Sundays), else the duty's mark (no wishes are seeded).
export async function monthText(face: BrowserFace, staffIds: number[], patterns: Pattern[], year: number, month: number): Promise<string> {
  const rows = (await face.invoke('list_assignments', { year, month })) as Assignment[];
  const byCell = new Map(rows.map((a) => [`${a.staffId}#${a.date}`, a]));
  const days = new Date(year, month, 0).getDate();
  const marks: string[] = [];
  for (const id of staffIds) {
    for (let day = 1; day <= days; day++) {
      const a = byCell.get(`${id}#${isoDate(year, month, day)}`);
      if (new Date(year, month - 1, day).getDay() === 0) marks.push('-');
      else if (!a || (a.kind === 'pattern' && a.patternId === null)) marks.push('');
      else if (a.kind === 'rest') marks.push('休');
      else if (a.kind === 'custom') marks.push('★');
      else marks.push(patterns.find((p) => p.id === a.patternId)?.name.charAt(0) ?? '？');
    }
  }
  return marks.join('|');
}

// Until no command has been on its way for a while: every answer the last step set off is in.
export async function settled(page: Page): Promise<void> {
  const quiet = () =>
    page.evaluate(
      () =>
        new Promise<boolean>((resolve) => {
          const start = performance.now();
          const look = () => {
            if (window.__probe.pending !== 0) resolve(false);
            else if (performance.now() - start > 300) resolve(true);
            else setTimeout(look, 20);
          };
          look();
        }),
    );
  while (!(await quiet()));
}

// The page's clock when the grid first showed a target, waiting for it.
export async function waitPainted(page: Page): Promise<number> {
  await page.waitForFunction(() => (window.__probe?.painted ?? -1) > 0, undefined, { timeout: 60_000 });
  return page.evaluate(() => window.__probe.painted!);
}

// The same as wall-clock milliseconds since the epoch.
export async function waitPaintedEpoch(page: Page): Promise<number> {
  const painted = await waitPainted(page);
  return page.evaluate((t) => performance.timeOrigin + t, painted);
}

export function report(lines: string[]): void {
  console.log(lines.join('\n'));
}
