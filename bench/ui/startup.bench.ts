// How fast the program shows a café's month (12 staff) from the start: in the browser face from
// the page's navigation, in the window face from the process's start, and after the page starts
// again on a restored store or another store. Run from e2e/ (see bench/README.md):
//
//   node_modules/.bin/playwright test -c ../bench/ui/playwright.config.ts
//
// Figures, each the median (fastest and slowest) of its repetitions:
//  - open: from the navigation's start to the first painted frame whose day cells read what the
//    store holds;
//  - script: the page's script files asked for before the grid was drawn, from the first one's
//    request to the last one's last byte (Resource Timing);
//  - commands at start: how often each command went out while the page loaded;
//  - window: from the spawn of the window face under Xvfb to the first painted frame whose cells
//    read what the store holds, with the steps between (NEMORIKA_PAINT_TRACE=1);
//  - restore, switch: from the click that confirms a restore, or the choice of another store, to
//    the grid painted again on the page that loads afterwards.

import { spawn, type ChildProcess } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';

import type { BrowserContext } from '@playwright/test';

import { expect, test } from '../../e2e/harness/fixtures';
import { programPath, type BrowserFace } from '../../e2e/harness/program';
import { seedShop, shownMonth } from '../../e2e/harness/seed';
import { SettingsPage } from '../../e2e/pages/settings-page';
import { installProbe, median, monthText, paintAfter, ratio, report, settled, summary } from './probe';

const CAFE_STAFF = 12;
const OPENS = Number(process.env.BENCH_OPENS ?? 9);
const WINDOW_STARTS = Number(process.env.BENCH_WINDOW_STARTS ?? 7);
const RELOADS = Number(process.env.BENCH_RELOADS ?? 5);

// A café's month as the roster's tests seed it: twelve staff, made for the month shown first.
async function seedCafe(face: BrowserFace): Promise<string> {
  const shop = await seedShop(face, CAFE_STAFF);
  const { year, month } = shownMonth();
  await face.invoke('make_shift', { year, month });
  return monthText(face, shop.staffIds, shop.patterns, year, month);
}

// Opens the café's month in `count` fresh pages of `context`, one after the other: how long each took to
// show the grid, how long its script took to arrive, and which commands each sent.
async function openPages(context: BrowserContext, address: string, target: string, count: number, program = true) {
  const opens: number[] = [];
  const scripts: number[] = [];
  const counts: Record<string, number>[] = [];
  for (let i = 0; i < count; i++) {
    // A fresh page each time: a reload of the same page would meet a warm cache. Without the
    // harness's guard (whose routing turns the cache off) the cache is turned off for the page.
    const fresh = await context.newPage();
    await (await context.newCDPSession(fresh)).send('Network.setCacheDisabled', { cacheDisabled: true });
    await fresh.addInitScript(installProbe, [target]);
    opens.push((await paintAfter(fresh, () => fresh.goto(address))).at);
    if (!program) {
      await fresh.close();
      continue;
    }
    await settled(fresh);
    scripts.push(
      await fresh.evaluate(() => {
        // The page's script files asked for before its grid was drawn (the other screens' files
        // are read afterwards): from the first one's request to the last byte of the last one.
        const files = (performance.getEntriesByType('resource') as PerformanceResourceTiming[]).filter(
          (e) => /\/assets\/[^/]*\.js$/.test(e.name) && e.startTime < window.__probe.matched!,
        );
        return Math.max(...files.map((e) => e.responseEnd)) - Math.min(...files.map((e) => e.startTime));
      }),
    );
    counts.push(await fresh.evaluate(() => Object.fromEntries(Object.entries(window.__probe.sent).map(([name, times]) => [name, times.length]))));
    // When each file and command went out and came back, in the page's clock.
    if (process.env.BENCH_DETAIL) {
      console.log(
        await fresh.evaluate(() =>
          JSON.stringify({
            sent: window.__probe.sent,
            answered: window.__probe.answered,
            matched: window.__probe.matched,
            painted: window.__probe.painted,
            files: performance.getEntriesByType('resource').map((e) => [e.name.replace(/^.*\//, ''), Math.round(e.startTime), Math.round((e as PerformanceResourceTiming).responseEnd)]),
          }),
        ),
      );
    }
    await fresh.close();
  }
  return { opens, scripts, commands: counts[0]! };
}

// The café's page as it stands once its grid has painted, without its scripts, written as a file
// of the folder the browser face serves the manual from; `remove` takes it away again.
// With `bare`, the copy is the grid's table alone in a document of its own: no style sheet of the
// page's, no typefaces, as a static HTML page of the same table.
async function staticCopy(context: BrowserContext, address: string, target: string, bare = false): Promise<{ address: string; remove: () => Promise<void> }> {
  const page = await context.newPage();
  await page.addInitScript(installProbe, [target]);
  await paintAfter(page, () => page.goto(address));
  await settled(page);
  const name = `bench-static-${bare ? 'table-' : ''}${process.pid}`;
  const { markup, sheet } = await page.evaluate(({ name, bare }) => {
    let copy = document.documentElement.cloneNode(true) as HTMLElement;
    if (bare) {
      const table = copy.querySelector('[data-testid="roster-grid"] table')!;
      copy = document.createElement('html');
      copy.lang = 'ja';
      copy.innerHTML = '<head><meta charset="utf-8"><title>table</title></head><body></body>';
      copy.querySelector('body')!.append(table);
    }
    for (const element of copy.querySelectorAll('script, link[rel="modulepreload"]')) element.remove();
    // The page's policy refuses style attributes in markup: what the page set through them (the
    // table's count of days) goes into a style sheet of the copy's own.
    const rules: string[] = [];
    copy.querySelectorAll<HTMLElement>('[style]').forEach((element, i) => {
      element.dataset.staticStyle = String(i);
      rules.push(`[data-static-style="${i}"] { ${element.getAttribute('style')} }`);
      element.removeAttribute('style');
    });
    const link = document.createElement('link');
    link.rel = 'stylesheet';
    link.href = `/manual/${name}.css`;
    copy.querySelector('head')!.append(link);
    return { markup: `<!doctype html>\n${copy.outerHTML}`, sheet: rules.join('\n') };
  }, { name, bare });
  await page.close();
  const folder = path.join(path.dirname(programPath), 'resources', 'manual');
  await writeFile(path.join(folder, `${name}.html`), markup);
  await writeFile(path.join(folder, `${name}.css`), sheet);
  return {
    address: new URL(`/manual/${name}.html`, address).href,
    remove: async () => {
      await rm(path.join(folder, `${name}.html`), { force: true });
      await rm(path.join(folder, `${name}.css`), { force: true });
    },
  };
}

test('café month: page opened to grid painted, in the browser face', async ({ nemorika, browser, page }) => {
  const face = await nemorika.start();
  const target = await seedCafe(face);

  // The harness's own browser context, as every earlier figure was taken: its pages are drawn by
  // a renderer process the harness's first page keeps warm.
  const warm = await openPages(page.context(), face.address, target, OPENS);
  // A browser context of its own for every page: each page starts a renderer process of its own,
  // as a tab newly opened on the program's address does.
  // Its requests also skip the harness's guard, which holds every request of the harness's
  // context until the test process has looked at it: the script's transfer is the program's alone.
  const cold = { opens: [] as number[], scripts: [] as number[] };
  for (let i = 0; i < OPENS; i++) {
    const context = await browser.newContext({ viewport: { width: 1366, height: 800 }, locale: 'ja-JP' });
    const one = await openPages(context, face.address, target, 1);
    cold.opens.push(...one.opens);
    cold.scripts.push(...one.scripts);
    await context.close();
  }
  // One browser context of its own, without the guard, for all pages, with a blank page kept
  // open so that the browser keeps a renderer process ready for it, as it does in the harness's
  // context: a tab newly opened on the program's address in a browser already running, with
  // nothing of the harness between the page and the program. Its opens alternate with those of
  // the anchor: the same page as it stood once painted, its scripts taken out, served as a static
  // file by the same face (from the folder it serves the manual from).
  const plain = await browser.newContext({ viewport: { width: 1366, height: 800 }, locale: 'ja-JP' });
  await plain.newPage();
  const still = await staticCopy(plain, face.address, target);
  const table = await staticCopy(plain, face.address, target, true);
  const unguarded = { opens: [] as number[], scripts: [] as number[] };
  const anchor: number[] = [];
  const bareAnchor: number[] = [];
  try {
    for (let i = 0; i < OPENS; i++) {
      const one = await openPages(plain, face.address, target, 1);
      unguarded.opens.push(...one.opens);
      unguarded.scripts.push(...one.scripts);
      anchor.push(...(await openPages(plain, still.address, target, 1, false)).opens);
      bareAnchor.push(...(await openPages(plain, table.address, target, 1, false)).opens);
    }
  } finally {
    await still.remove();
    await table.remove();
    await plain.close();
  }
  const twice = Object.entries(warm.commands).filter(([, n]) => n > 1);
  report([
    `café month, ${CAFE_STAFF} staff, browser face (${programPath})`,
    `  open    ${summary(warm.opens)}`,
    `  script  ${summary(warm.scripts)}`,
    `  in a new browser context each: open    ${summary(cold.opens)}`,
    `                                  script  ${summary(cold.scripts)}`,
    `  in one browser context without the guard: open    ${summary(unguarded.opens)}`,
    `                                             script  ${summary(unguarded.scripts)}`,
    `  anchor, the painted page as a static file: open    ${summary(anchor)}`,
    ratio('navigation → grid painted', unguarded.opens, anchor, 'the static page'),
    `  anchor, the grid's table alone as a static file (no style sheet, no typefaces): open    ${summary(bareAnchor)}`,
    ratio('navigation → grid painted', unguarded.opens, bareAnchor, 'the bare table'),
    `  commands at start: ${Object.values(warm.commands).reduce((a, b) => a + b, 0)} (${Object.entries(warm.commands)
      .map(([name, n]) => (n > 1 ? `${name}×${n}` : name))
      .join(', ')})`,
    `  sent more than once: ${twice.length === 0 ? 'none' : twice.map(([name, n]) => `${name}×${n}`).join(', ')}`,
  ]);
});

test('café month: process started to grid painted, in the window face under Xvfb', async ({ nemorika, data }) => {
  // Builds before the trace was added cannot be measured this way.
  const module = await readFile(path.join(path.dirname(programPath), 'resources', 'modules', 'window.so')).catch(() => Buffer.alloc(0));
  test.skip(!module.includes('NEMORIKA_PAINT_TRACE'), 'this build has no paint trace');
  const face = await nemorika.start();
  const target = await seedCafe(face);
  await nemorika.stop();

  const display = await startXvfb();
  const steps: Record<string, number[]> = {};
  const totals: number[] = [];
  const onScreen: number[] = [];
  const empty: number[] = [];
  try {
    // The program's starts alternate with those of the anchor, an empty WebKitGTK window.
    for (let i = 0; i < WINDOW_STARTS; i++) {
      const run = await windowRun(data.path, display.name, target);
      totals.push(run.painted);
      onScreen.push(run.onScreen);
      for (const [step, at] of Object.entries(run.steps)) (steps[step] ??= []).push(at);
      empty.push(await emptyWindowRun(display.name));
    }
  } finally {
    display.stop();
  }
  report([
    `café month, ${CAFE_STAFF} staff, window face under Xvfb (${programPath}); from the spawn:`,
    ...Object.entries(steps).map(([step, times]) => `  ${step.padEnd(14)} median ${median(times).toFixed(0)} ms`),
    `  grid painted (the page's trace)  ${summary(totals)}`,
    `  grid on screen (screenshots)     ${summary(onScreen)}`,
    `  anchor, an empty WebKitGTK window on screen: ${summary(empty)}`,
    ratio('process start → grid on screen', onScreen, empty, 'the empty window'),
  ]);
});

test('café month: reload after a restore and after a store switch', async ({ nemorika, page, data }) => {
  const face = await nemorika.start();
  const cafe = await seedCafe(face);
  const backup = data.resolve('控え.nmrbk');
  await face.invoke('make_backup', { path: backup });
  // A second store with a month of its own, for the switch back and forth.
  const second = (await face.invoke('create_store_profile', { name: '二号店' })) as number;
  await face.invoke('switch_store_profile', { id: second });
  const other = await seedCafe(face);
  await face.invoke('switch_store_profile', { id: 1 });
  await page.addInitScript(installProbe, [cafe, other]);

  const settings = await new SettingsPage(page, face).openSettings();
  const restores: number[] = [];
  for (let i = 0; i < RELOADS; i++) {
    if (i > 0) await settings.answerTo('get_legal_settings', () => settings.openTab('設定'));
    const card = settings.card('データを守る');
    await settings.pointer.click(card.getByRole('button', { name: 'データを元に戻す' }));
    await settings.answerTo('check_backup', () => settings.choosePath(backup));
    const confirm = settings.screen.dialog('本当に元に戻しますか').getByRole('button', { name: '元に戻す' });
    await confirm.waitFor();
    const clicked = Date.now();
    const painted = await paintAfter(page, () => Promise.all([page.waitForEvent('load'), confirm.click()]));
    restores.push(painted.epoch - clicked);
    await settled(page);
  }

  const switches: number[] = [];
  for (let i = 0; i < RELOADS * 2; i++) {
    await expect(settings.storeChoice).toBeEnabled();
    const clicked = Date.now();
    const painted = await paintAfter(page, () => Promise.all([page.waitForEvent('load'), settings.storeChoice.selectOption(String(i % 2 === 0 ? second : 1))]));
    switches.push(painted.epoch - clicked);
    if (process.env.BENCH_DETAIL) console.log(await page.evaluate((c) => JSON.stringify({ origin: performance.timeOrigin - c, sent: window.__probe.sent, answered: window.__probe.answered, painted: window.__probe.painted, res: performance.getEntriesByType('resource').map((e) => [e.name.slice(-30), Math.round(e.startTime), Math.round((e as PerformanceResourceTiming).responseEnd)]) }), clicked));
    await settled(page);
  }
  report([
    `café month, ${CAFE_STAFF} staff, browser face (${programPath}): click to grid painted again`,
    `  restore ${summary(restores)}`,
    `  switch  ${summary(switches)}`,
  ]);
});

// An X server of its own for the window runs, its display number chosen by the server.
async function startXvfb(): Promise<{ name: string; stop: () => void }> {
  const child = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1366x800x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const lines = createInterface({ input: child.stdout! });
  const number = await new Promise<string>((resolve, reject) => {
    lines.once('line', resolve);
    child.once('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  lines.close();
  return { name: `:${number.trim()}`, stop: () => child.kill('SIGTERM') };
}

// One start of the window face: the trace's steps and the first painted frame that shows the
// target, in milliseconds from the spawn.
async function windowRun(folder: string, display: string, target: string): Promise<{ painted: number; onScreen: number; steps: Record<string, number> }> {
  const screen = await watchScreen(display);
  const spawned = Date.now();
  const child = spawn(programPath, ['--data-dir', folder], {
    env: { ...process.env, DISPLAY: display, NEMORIKA_PAINT_TRACE: '1' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const steps: Record<string, number> = {};
  let lastCells = '';
  const lines = createInterface({ input: child.stderr! });
  const ended = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  try {
    const painted = await new Promise<number>((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new Error(`the window showed no grid within 180 s; steps ${JSON.stringify(steps)}; last cells ${lastCells.slice(0, 200)} (${lastCells.split('|').length} of ${target.split('|').length})`)),
        180_000,
      );
      lines.on('line', (line) => {
        const match = /^nemorika-trace (\d+) (\S+)(?: (.*))?$/.exec(line);
        if (!match) return;
        const at = Number(match[1]) - spawned;
        const [, , step, rest] = match;
        if (step === 'cells') {
          lastCells = rest ?? '';
          steps['first cells'] ??= at;
          if (rest === target) {
            clearTimeout(timer);
            resolve(at);
          }
        } else {
          steps[step!] ??= at;
        }
      });
      child.once('exit', (code) => reject(new Error(`the window ended with ${code}`)));
    });
    // What reached the screen: the grid's rows as they stay, from the last change of their band
    // once the page has said it painted them.
    const frames = await screen.untilStill(1_000);
    return { painted, onScreen: frames.at(-1)!.at - spawned, steps };
  } finally {
    screen.stop();
    lines.close();
    await endWindow(child, ended);
  }
}

// Closes a window's process. The engine's processes outlive the window by a moment; a start made
// while they still wind down is slowed by them, so this waits until they are gone.
async function endWindow(child: ChildProcess, ended: Promise<void>): Promise<void> {
  const engine = child.pid === undefined ? [] : descendants(child.pid);
  child.kill('SIGTERM');
  await ended;
  for (let waited = 0; waited < 5_000 && engine.some(alive); waited += 50) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The band of the screen the benchmark watches: rows of the café's grid in the window (1366×800,
// the window at the screen's top left), below its header and above its foot.
const GRID_BAND = [330, 560] as const;
// Where the measuring programs are: this tree's build, whichever program is measured.
const tools = process.env.NEMORIKA_BENCH_TOOLS ?? path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../build/bench');

interface Frame {
  at: number;
  fingerprint: string;
  centre: string;
}

// Watches the grid's band of the display's screen from now on: every change of its pixels, with
// its time (ms since the epoch), a fingerprint and the colour at its centre.
async function watchScreen(display: string) {
  const child = spawn(path.join(tools, 'nemorika_screen_watch'), [String(GRID_BAND[0]), String(GRID_BAND[1])], {
    env: { ...process.env, DISPLAY: display },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const frames: Frame[] = [];
  const lines = createInterface({ input: child.stdout! });
  lines.on('line', (line) => {
    const [at, fingerprint, centre] = line.split(' ');
    frames.push({ at: Number(at), fingerprint: fingerprint!, centre: centre! });
  });
  // The watcher's first line is the screen before anything is started.
  while (frames.length === 0) await new Promise((resolve) => setTimeout(resolve, 5));
  return {
    frames,
    // Until the band has not changed for `stillMs`: the frames seen so far.
    async untilStill(stillMs: number): Promise<Frame[]> {
      while (Date.now() - frames.at(-1)!.at < stillMs) await new Promise((resolve) => setTimeout(resolve, 20));
      return [...frames];
    },
    stop: () => {
      lines.close();
      child.kill('SIGTERM');
    },
  };
}

// One start of the anchor: from the spawn of an empty WebKitGTK window of the program's size and
// engine settings to the first frame on screen with its page's colour.
async function emptyWindowRun(display: string): Promise<number> {
  const screen = await watchScreen(display);
  const spawned = Date.now();
  const child = spawn(path.join(tools, 'nemorika_empty_window'), [], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  let failed: Error | null = null;
  const ended = new Promise<void>((resolve) => {
    child.once('exit', () => resolve());
    child.once('error', (error) => {
      failed = error;
      resolve();
    });
  });
  try {
    for (let waited = 0; !screen.frames.some((f) => f.centre === EMPTY_PAGE_COLOUR); waited += 10) {
      if (failed) throw failed;
      if (waited > 60_000) throw new Error('the empty window showed nothing within 60 s');
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    return screen.frames.find((f) => f.centre === EMPTY_PAGE_COLOUR)!.at - spawned;
  } finally {
    screen.stop();
    await endWindow(child, ended);
  }
}

// The empty window's page colour (bench/empty_window.cpp), as the watcher prints it.
const EMPTY_PAGE_COLOUR = '2a7d4f';

// Every process below `pid`, read from /proc (Linux).
function descendants(pid: number): number[] {
  let children: number[] = [];
  try {
    children = readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
  return children.flatMap((child) => [child, ...descendants(child)]);
}

function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}
