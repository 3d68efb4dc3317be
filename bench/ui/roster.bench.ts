// How fast the roster grid paints a 60-staff, 31-day month and repaints one edited cell, measured
// in Chromium with the page's own clock (performance.now()). Run from e2e/ (see bench/README.md):
//
//   node_modules/.bin/playwright test -c ../bench/ui/playwright.config.ts
//
// Figures, each the median (and the slowest) of its repetitions:
//  - load: from the last answer the grid waits for at start (staff, month data, the month's
//    assignments and their diagnosis) to the first painted frame that shows every cell;
//  - month: the same after "前月" brings back a made month (the previous month was shown);
//  - popover: from the click on a cell to the painted popover;
//  - edit: from the click on "休みにする" or a pattern to the painted cell, the core's write
//    included; "write" is that write's own round trip to the core, for comparison.

import { expect, test } from '../../e2e/harness/fixtures';
import type { BrowserFace } from '../../e2e/harness/program';
import { RosterPage } from '../../e2e/pages/roster-page';
import { isoDate, seedShop, shownMonth, type Assignment, type Pattern } from '../../e2e/harness/seed';

const STAFF = 60;
const LOADS = 7;
const SWITCHES = 9;
const EDITS = 21;

// The grid waits for all of these before it can show the month.
const gridInputs = [
  'list_staff',
  'list_roles',
  'get_store',
  'list_patterns',
  'get_scheduling_rules',
  'list_calendar',
  'list_wishes',
  'build_plan_input',
  'list_assignments',
  'diagnose_current',
];

interface Probe {
  answered: Record<string, number>;
  // What every day cell of the grid reads, in order, once the month is shown; null: not watching.
  target: string | null;
  painted: number | null;
  writes: number[];
  pending: number;
}

declare global {
  interface Window {
    __probe: Probe;
  }
}

// Installed before the page's own script: notes when each command's answer has been read, how
// many are on their way, and the first painted frame in which the grid shows the target.
function installProbe(target: string | null) {
  const probe: Probe = { answered: {}, target, painted: null, writes: [], pending: 0 };
  window.__probe = probe;
  const original = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const started = performance.now();
    probe.pending += 1;
    try {
      const response = await original(input, init);
      const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
      const match = /\/invoke\/([^/?#]+)$/.exec(url);
      if (match) {
        await response.clone().arrayBuffer();
        const name = decodeURIComponent(match[1]!);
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
    if (probe.painted !== null || probe.target === null || shown() !== probe.target) return;
    probe.painted = -1;
    requestAnimationFrame(() => setTimeout(() => (probe.painted = performance.now()), 0));
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
};
const summary = (values: number[]) => `median ${median(values).toFixed(1)} ms, slowest ${Math.max(...values).toFixed(1)} ms (n=${values.length})`;

function monthWith31Days(): { year: number; month: number; steps: number } {
  let { year, month } = shownMonth();
  let steps = 0;
  while (new Date(year, month, 0).getDate() !== 31) {
    month += 1;
    if (month === 13) [year, month] = [year + 1, 1];
    steps += 1;
  }
  return { year, month, steps };
}

// What the grid's day cells read for a month, row by row: "-" on closed days (the seeded shop
// closes on Sundays), else the duty's mark (no wishes are seeded).
async function monthText(face: BrowserFace, staffIds: number[], patterns: Pattern[], year: number, month: number): Promise<string> {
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

// Until no command has been on its way for a while: the edit's diagnosis, labour-law report,
// staffing report and cost are all in.
async function settled(roster: RosterPage): Promise<void> {
  const quiet = () =>
    roster.page.evaluate(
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

async function waitPainted(roster: RosterPage): Promise<number> {
  await roster.page.waitForFunction(() => (window.__probe.painted ?? -1) > 0, undefined, { timeout: 60_000 });
  return roster.page.evaluate(() => window.__probe.painted!);
}

async function lastInput(roster: RosterPage): Promise<number> {
  return roster.page.evaluate((names) => Math.max(...names.map((n) => window.__probe.answered[n] ?? Number.NaN)), gridInputs);
}

test('roster grid: 60 staff, 31 days', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedShop(face, STAFF);
  const { year, month, steps } = monthWith31Days();
  const before = month === 1 ? { year: year - 1, month: 12 } : { year, month: month - 1 };
  for (const m of [before, { year, month }]) await face.invoke('make_shift', m);
  const target = await monthText(face, shop.staffIds, shop.patterns, year, month);
  const targetBefore = await monthText(face, shop.staffIds, shop.patterns, before.year, before.month);
  // Every load of the page measures its first paint when the first shown month is the one to measure.
  await page.addInitScript(installProbe, steps === 0 ? target : null);

  const roster = new RosterPage(page, face);
  const loads: number[] = [];
  if (steps === 0) {
    for (let i = 0; i < LOADS; i++) {
      // The same address again would only move to its fragment: later loads reload the page.
      await (i === 0 ? roster.open() : roster.reload());
      const painted = await waitPainted(roster);
      loads.push(painted - (await lastInput(roster)));
      await settled(roster);
    }
  } else {
    await roster.open();
    for (let i = 0; i < steps; i++) await roster.nextMonth();
  }
  await expect(roster.monthLabel).toHaveText(`${year}年 ${month}月`);
  await settled(roster);

  const switches: number[] = [];
  for (let i = 0; i < SWITCHES; i++) {
    await page.evaluate((t) => Object.assign(window.__probe, { answered: {}, painted: null, target: t }), targetBefore);
    await roster.prevMonth();
    await waitPainted(roster);
    await settled(roster);
    await page.evaluate((t) => Object.assign(window.__probe, { answered: {}, painted: null, target: t }), target);
    await roster.nextMonth();
    const painted = await waitPainted(roster);
    const arrived = await page.evaluate(() => Math.max(window.__probe.answered.list_assignments!, window.__probe.answered.diagnose_current!));
    switches.push(painted - arrived);
    await settled(roster);
  }
  await page.evaluate(() => (window.__probe.target = null));

  // Edits on open days, each a real change: a pattern becomes rest, anything else the first pattern.
  const openDays = Array.from({ length: 31 }, (_, d) => d).filter((d) => new Date(year, month - 1, d + 1).getDay() !== 0);
  const popovers: number[] = [];
  const edits: number[] = [];
  for (let i = 0; i < EDITS; i++) {
    const staffId = shop.staffIds[(i * 7) % STAFF]!;
    const day = openDays[(i * 5) % openDays.length]!;
    const timing = await page.evaluate(
      async ({ cell: selector }) => {
        const nextPaint = () => new Promise<number>((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0)));
        const cell = document.querySelector<HTMLElement>(selector)!;
        const before = cell.textContent;
        const clicked = performance.now();
        cell.click();
        const popoverShown = await nextPaint();
        // The manager reads the day's numbers before choosing; the core answers one command at a time.
        while (!document.querySelector('[role="dialog"]')?.textContent?.includes('出ます')) await nextPaint();
        const buttons = [...document.querySelectorAll<HTMLButtonElement>('[role="dialog"] button')];
        const wanted = before === '休' || before === '' ? buttons[1]! : buttons.find((b) => b.textContent === '休みにする')!;
        const picked = performance.now();
        wanted.click();
        await new Promise<void>((resolve) => {
          const check = () => (cell.textContent !== before ? resolve() : undefined);
          new MutationObserver(check).observe(cell, { childList: true, characterData: true, subtree: true });
          check();
        });
        const repainted = await nextPaint();
        return { popover: popoverShown - clicked, edit: repainted - picked };
      },
      { cell: `[data-cell="${staffId}-${day}"]` },
    );
    popovers.push(timing.popover);
    edits.push(timing.edit);
    await settled(roster);
  }
  const writes = await page.evaluate(() => window.__probe.writes);

  const lines = [
    `roster grid, ${STAFF} staff, ${year}-${String(month).padStart(2, '0')} (31 days), ${target.split('|').length} day cells`,
    loads.length > 0 ? `  load    ${summary(loads)}` : '  load    (the first shown month has fewer than 31 days: not measured)',
    `  month   ${summary(switches)}`,
    `  popover ${summary(popovers)}`,
    `  edit    ${summary(edits)}`,
    `  write   ${summary(writes)}`,
  ];
  console.log(lines.join('\n'));
  test.info().annotations.push({ type: 'figures', description: lines.join('\n') });
});
