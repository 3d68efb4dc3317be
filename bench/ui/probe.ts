// What the interface benchmarks install in the page before its own script, and the helpers that
// read it. The probe wraps fetch: it notes when each command went out and when its answer had
// been read, how many are on their way, and the first painted frame in which the grid's day
// cells read one of the targets (a paint counts at the first `setTimeout` after the next
// animation frame). Times are the page's own clock; `epoch` adds the page's time origin, so that
// times of two page loads (a reload) compare.

import type { ConsoleMessage, Page } from '@playwright/test';

import type { BrowserFace } from '../../e2e/harness/program';
import { isoDate, type Assignment, type Pattern } from '../../e2e/harness/seed';

export interface Probe {
  sent: Record<string, number[]>;
  answered: Record<string, number>;
  // What every day cell of the grid reads, in order, once a month is shown; empty: not watching.
  targets: string[];
  painted: number | null;
  // When the cells first read a target, before that frame was painted.
  matched?: number;
  writes: number[];
  // How each measured change's time splits (see `frameSplit`): from the change to the start of
  // the frame that shows it, and that frame's own work, by the label of the row.
  frames: Record<string, { wait: number[]; work: number[] }>;
  pending: number;
  edit(selector: string, readFirst?: boolean): Promise<EditTiming>;
  // The anchors the grid's figures are set beside, in the same page: the grid's table as it
  // stands, taken out and a static copy of it put back by script, from the insertion to its
  // painted frame; and one cell's text changed by script (and changed back), to its painted frame.
  insertTable(): Promise<number>;
  changeCell(selector: string): Promise<number>;
  // What an edit must change besides the popover, by script: the cell's text, its row's totals
  // and its day's count under the grid (and all three back), to the painted frame.
  changeEditTexts(selector: string): Promise<number>;
}

// One edit of a cell, in the page's clock: from the click on the cell to its painted popover,
// from the click on the choice to its write leaving the page and to the painted cell.
export interface EditTiming {
  popover: number;
  start: number;
  edit: number;
}

declare global {
  interface Window {
    __probe: Probe;
  }
}

// Serialised into the page by addInitScript: it must not use anything from this module.
export function installProbe(targets: string[]) {
  // The start of the frame last waited for: its animation frame callbacks.
  let frameStart = 0;
  const nextPaint = () =>
    new Promise<number>((resolve) =>
      requestAnimationFrame(() => {
        frameStart = performance.now();
        setTimeout(() => resolve(performance.now()), 0);
      }),
    );
  // Notes how a change's time to its painted frame splits: waiting for the frame, and the frame.
  const frameSplit = (label: string, changed: number, painted: number) => {
    const split = (probe.frames[label] ??= { wait: [], work: [] });
    split.wait.push(frameStart - changed);
    split.work.push(painted - frameStart);
  };
  // What the day cells read, in order: the observer below reads it after every change of the page.
  const shown = () => [...document.querySelectorAll('[data-cell]')].map((cell) => cell.textContent).join('|');
  // Clicks the cell, waits for the popover's choices (with `readFirst`, also for the day's
  // numbers, as a manager reads them before choosing; the core answers one command at a time),
  // picks "休みにする" on a duty or the first pattern on a cell at rest or empty, and waits until the
  // cell reads differently and that frame has painted.
  const edit = async (selector: string, readFirst = false): Promise<EditTiming> => {
    const cell = document.querySelector<HTMLElement>(selector);
    if (!cell) throw new Error(`no cell ${selector}`);
    const before = cell.textContent;
    const clicked = performance.now();
    cell.click();
    const popoverShown = await nextPaint();
    let buttons: HTMLButtonElement[] = [];
    while ((buttons = [...document.querySelectorAll<HTMLButtonElement>('[role="dialog"] button')]).length < 2) await nextPaint();
    if (readFirst) while (!document.querySelector('[role="dialog"]')?.textContent?.includes('出ます')) await nextPaint();
    // The choice follows a frame with nothing new to draw, as the anchors' changes do (see
    // `changeTexts`): the frame last painted (the popover's numbers) would set how long the
    // choice waits for the next one.
    if (readFirst) await nextPaint();
    buttons = [...document.querySelectorAll<HTMLButtonElement>('[role="dialog"] button')];
    const wanted = before === '休' || before === '' ? buttons[1] : buttons.find((b) => b.textContent === '休みにする');
    if (!wanted) throw new Error(`no choice for ${selector}`);
    const writesBefore = probe.sent.set_assignment?.length ?? 0;
    const picked = performance.now();
    wanted.click();
    await new Promise<void>((resolve) => {
      const check = () => {
        if (cell.textContent === before) return;
        observer.disconnect();
        resolve();
      };
      const observer = new MutationObserver(check);
      observer.observe(cell, { childList: true, characterData: true, subtree: true });
      check();
    });
    const repainted = await nextPaint();
    frameSplit('edit', picked, repainted);
    // The cell shows the choice before its write has landed; a write behind another one still
    // on its way leaves only once that one has landed.
    while (probe.sent.set_assignment?.[writesBefore] === undefined) await nextPaint();
    const sent = probe.sent.set_assignment[writesBefore]!;
    return { popover: popoverShown - clicked, start: sent - picked, edit: repainted - picked };
  };
  const insertTable = async (): Promise<number> => {
    const grid = document.querySelector<HTMLElement>('[data-testid="roster-grid"]');
    if (!grid) throw new Error('no grid');
    // A copy made by the engine itself: the page's policy refuses style attributes in parsed
    // markup, and the copy keeps them as they are.
    const marker = document.createComment('grid');
    grid.replaceWith(marker);
    await nextPaint();
    const inserted = performance.now();
    marker.replaceWith(grid.cloneNode(true));
    // The page's own drawing is noticed by reading every cell before its frame (a few
    // milliseconds on a large month): the copy's frame waits for the same reading.
    if (!probe.targets.includes(shown())) throw new Error('the copied table reads differently');
    return (await nextPaint()) - inserted;
  };
  const firstText = (element: Element | null | undefined) => (element ? (document.createTreeWalker(element, NodeFilter.SHOW_TEXT).nextNode() as Text | null) : null);
  // Sets the texts to the values and back, and answers the time from the change to its painted
  // frame. The change starts right after a painted frame with nothing new to draw, as an edit's
  // choice does: at the same point of the frame, a whole frame away from the next. The first
  // frame asked for on a page at rest comes at another point than the frames that follow it (a
  // change after it waited some 6 ms for its frame, where the edit's choice waited 14): the
  // change follows the second.
  const changeTexts = async (label: string, texts: Text[], values: string[]): Promise<number> => {
    const before = texts.map((text) => text.nodeValue);
    await nextPaint();
    await nextPaint();
    const changed = performance.now();
    texts.forEach((text, i) => (text.nodeValue = values[i]!));
    const painted = await nextPaint();
    frameSplit(label, changed, painted);
    texts.forEach((text, i) => (text.nodeValue = before[i]!));
    await nextPaint();
    return painted - changed;
  };
  const changeCell = async (selector: string): Promise<number> => {
    const text = firstText(document.querySelector(selector));
    if (!text) throw new Error(`no text in ${selector}`);
    return changeTexts('one cell', [text], [text.nodeValue === '休' ? '早' : '休']);
  };
  const changeEditTexts = async (selector: string): Promise<number> => {
    const cell = document.querySelector<HTMLElement>(selector);
    const row = cell?.closest('tr');
    const day = Number(/-(\d+)"\]$/.exec(selector)?.[1]);
    const countRow = [...document.querySelectorAll('tr')].find((r) => r.firstElementChild?.textContent === '出る人数');
    const texts = [cell, row?.lastElementChild?.firstElementChild, countRow?.children[day + 1]].map(firstText);
    if (texts.some((text) => !text)) throw new Error(`no cell, totals or count for ${selector}`);
    return changeTexts('three texts', texts as Text[], [texts[0]!.nodeValue === '休' ? '早' : '休', '99日 999時間', '99']);
  };
  const probe: Probe = { sent: {}, answered: {}, targets, painted: null, writes: [], frames: {}, pending: 0, edit, insertTable, changeCell, changeEditTexts };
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
  new MutationObserver(() => {
    if (probe.painted !== null || probe.targets.length === 0 || !probe.targets.includes(shown())) return;
    probe.painted = -1;
    probe.matched = performance.now();
    requestAnimationFrame(() =>
      setTimeout(() => {
        probe.painted = performance.now();
        // The same words as `paintNote` below: this function runs in the page and sees nothing of the module.
        console.debug(`nemorika-probe-painted ${JSON.stringify({ at: probe.painted, epoch: performance.timeOrigin + probe.painted })}`);
      }, 0),
    );
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

const paintNote = 'nemorika-probe-painted ';

export interface Paint {
  // The page's own clock, and the same as wall-clock milliseconds since the epoch.
  at: number;
  epoch: number;
}

// Takes a step that loads a new page (a navigation, a reload, a click that reloads) and waits for
// that page's grid to paint a target. It listens for the probe's note instead of asking the page:
// Playwright's first evaluation in a new document compiles its own helper script there (20 ms and
// more on the page's main thread), which would land in the middle of the start being measured.
export async function paintAfter(page: Page, step: () => Promise<unknown>): Promise<Paint> {
  const since = Date.now();
  const note = page.waitForEvent('console', {
    predicate: (message: ConsoleMessage) => message.text().startsWith(paintNote) && (JSON.parse(message.text().slice(paintNote.length)) as Paint).epoch >= since,
    timeout: 60_000,
  });
  await step();
  return JSON.parse((await note).text().slice(paintNote.length)) as Paint;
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

// The page's clock when the grid first showed a target, waiting for it, within the page already
// loaded (a month switch).
export async function waitPainted(page: Page): Promise<number> {
  await page.waitForFunction(() => (window.__probe?.painted ?? -1) > 0, undefined, { timeout: 60_000 });
  return page.evaluate(() => window.__probe.painted!);
}

// A figure beside its anchor: both medians and their ratio.
export const ratio = (label: string, values: number[], anchor: number[], anchorLabel: string) =>
  `  ${label}: ${median(values).toFixed(1)} ms beside ${anchorLabel} ${median(anchor).toFixed(1)} ms: ${(median(values) / median(anchor)).toFixed(2)}×`;

export function report(lines: string[]): void {
  console.log(lines.join('\n'));
}
