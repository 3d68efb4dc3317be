// How fast the roster grid paints a 60-staff, 31-day month and repaints one edited cell, measured
// in Chromium with the page's own clock (performance.now()). Run from e2e/ (see bench/README.md):
//
//   node_modules/.bin/playwright test -c ../bench/ui/playwright.config.ts
//
// Figures, each the median (and the slowest) of its repetitions:
//  - load: from the last answer the grid waits for at start (staff, month data, the month's
//    assignments, their diagnosis and labour-law report) to the first painted frame that shows every cell;
//    "opened" is the same paint from the page's navigation;
//  - month: the same after "前月" brings back a made month (the previous month was shown);
//  - popover: from the click on a cell to the painted popover;
//  - edit: from the click on "休みにする" or a pattern to the painted cell (the cell shows the
//    choice before the core's write has landed); "write" is that write's own round trip to the
//    core, for comparison; beside it one cell's text changed by script, and the three texts an
//    edit changes (the cell, its row's totals, its day's count) changed by script;
//  - second start, second edit: an edit chosen right after another one has painted, from the
//    choice to its write leaving the page, and to its cell painted.

import { expect, test } from '../../e2e/harness/fixtures';
import { RosterPage } from '../../e2e/pages/roster-page';
import { seedShop, shownMonth } from '../../e2e/harness/seed';
import { installProbe, median, monthText, paintAfter, ratio, settled as settledPage, summary, waitPainted as waitPaintedPage } from './probe';

const STAFF = 60;
const LOADS = 15;
const SWITCHES = 9;
const EDITS = 21;
const PAIRS = 9;

// The grid waits for all of these before it can show the month: the labour-law report among them,
// so that the toolbar's count of concerns is drawn with the grid.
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
  'legal_report',
];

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

const settled = (roster: RosterPage) => settledPage(roster.page);
const waitPainted = (roster: RosterPage) => waitPaintedPage(roster.page);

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
  await page.addInitScript(installProbe, steps === 0 ? [target] : []);

  const roster = new RosterPage(page, face);
  const loads: number[] = [];
  const opens: number[] = [];
  const tables: number[] = [];
  if (steps === 0) {
    for (let i = 0; i < LOADS; i++) {
      // The same address again would only move to its fragment: later loads reload the page.
      // The page object's own check (locators by role, which walk the whole table each time they
      // poll) waits until the paint is in: run in the page meanwhile, it was part of the figure.
      const painted = await paintAfter(page, () => (i === 0 ? page.goto(face.address) : page.reload()));
      loads.push(painted.at - (await lastInput(roster)));
      // The page's clock starts with its navigation: this is the whole way from the page asked for.
      opens.push(painted.at);
      await roster.ready();
      await settled(roster);
      // The anchor in the same page: its grid as static markup, put in by script.
      tables.push(await page.evaluate(() => window.__probe.insertTable()));
    }
    // The anchor left the page's table out of React's hands: the rest runs on a page of its own.
    await roster.reload();
    await settled(roster);
  } else {
    await roster.open();
    for (let i = 0; i < steps; i++) await roster.nextMonth();
  }
  await expect(roster.monthLabel).toHaveText(`${year}年 ${month}月`);
  await settled(roster);

  const switches: number[] = [];
  for (let i = 0; i < SWITCHES; i++) {
    await page.evaluate((t) => Object.assign(window.__probe, { answered: {}, painted: null, targets: [t] }), targetBefore);
    await roster.prevMonth();
    await waitPainted(roster);
    await settled(roster);
    await page.evaluate((t) => Object.assign(window.__probe, { answered: {}, painted: null, targets: [t] }), target);
    await roster.nextMonth();
    const painted = await waitPainted(roster);
    const arrived = await page.evaluate(() =>
      Math.max(window.__probe.answered.list_assignments!, window.__probe.answered.diagnose_current!, window.__probe.answered.legal_report!),
    );
    switches.push(painted - arrived);
    await settled(roster);
  }
  await page.evaluate(() => (window.__probe.targets = []));

  // Edits on open days, each a real change: a pattern becomes rest, anything else the first pattern.
  const openDays = Array.from({ length: 31 }, (_, d) => d).filter((d) => new Date(year, month - 1, d + 1).getDay() !== 0);
  const popovers: number[] = [];
  const edits: number[] = [];
  const cellChanges: number[] = [];
  const editTexts: number[] = [];
  for (let i = 0; i < EDITS; i++) {
    const staffId = shop.staffIds[(i * 7) % STAFF]!;
    const day = openDays[(i * 5) % openDays.length]!;
    const timing = await page.evaluate((selector) => window.__probe.edit(selector, true), `[data-cell="${staffId}-${day}"]`);
    popovers.push(timing.popover);
    edits.push(timing.edit);
    await settled(roster);
    // The anchor: another cell's text changed by script, on the same page.
    const other = `[data-cell="${shop.staffIds[(i * 7 + 3) % STAFF]!}-${openDays[(i * 5 + 2) % openDays.length]!}"]`;
    cellChanges.push(await page.evaluate((selector) => window.__probe.changeCell(selector), other));
    editTexts.push(await page.evaluate((selector) => window.__probe.changeEditTexts(selector), other));
  }
  const writes = await page.evaluate(() => window.__probe.writes);
  const frames = await page.evaluate(() => window.__probe.frames);

  // Two edits in a row: the second cell is clicked as soon as the first has painted, and its
  // choice as soon as the popover offers it. "second start" is the time from that choice to its
  // set_assignment leaving the page; "second edit" to its cell painted.
  const secondStarts: number[] = [];
  const secondEdits: number[] = [];
  for (let i = 0; i < PAIRS; i++) {
    const cells = [0, 1].map((k) => {
      const staffId = shop.staffIds[(i * 11 + k * 29 + 3) % STAFF]!;
      const day = openDays[(i * 3 + k * 13 + 1) % openDays.length]!;
      return `[data-cell="${staffId}-${day}"]`;
    });
    const timing = await page.evaluate(async ([first, second]) => {
      await window.__probe.edit(first!);
      return window.__probe.edit(second!);
    }, cells);
    secondStarts.push(timing.start);
    secondEdits.push(timing.edit);
    await settled(roster);
  }

  const lines = [
    `roster grid, ${STAFF} staff, ${year}-${String(month).padStart(2, '0')} (31 days), ${target.split('|').length} day cells`,
    ...(loads.length > 0
      ? [
          `  load    ${summary(loads)}`,
          `  opened  ${summary(opens)}`,
          `  anchor, the same table inserted by script: ${summary(tables)}`,
          ratio('last answer → grid painted', loads, tables, 'the static table'),
        ]
      : ['  load    (the first shown month has fewer than 31 days: not measured)']),
    `  month   ${summary(switches)}`,
    `  popover ${summary(popovers)}`,
    `  edit    ${summary(edits)}`,
    `  anchor, one cell changed by script: ${summary(cellChanges)}`,
    ratio('edit, choice → cell painted', edits, cellChanges, 'the changed cell'),
    `  the edit's three texts (cell, totals, day count) changed by script: ${summary(editTexts)}`,
    ratio('edit, choice → cell painted', edits, editTexts, 'its three texts'),
    `  each split into the wait for its frame and the frame's own work (medians): ${Object.entries(frames)
      .map(([label, split]) => `${label} ${median(split.wait).toFixed(1)} + ${median(split.work).toFixed(1)} ms`)
      .join(', ')}`,
    `  write   ${summary(writes)}`,
    `  second start ${summary(secondStarts)}`,
    `  second edit  ${summary(secondEdits)}`,
  ];
  console.log(lines.join('\n'));
  test.info().annotations.push({ type: 'figures', description: lines.join('\n') });
});
