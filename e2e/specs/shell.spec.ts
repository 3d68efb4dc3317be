// What fills the window at start, the tabs, the store switcher and the error line.

import type { Page } from '@playwright/test';
import { expect, test, type Nemorika } from '../harness/fixtures';
import { finishSetup, seedShop, shownMonth } from '../harness/seed';
import { RosterPage } from '../pages/roster-page';
import { SettingsPage } from '../pages/settings-page';
import { ShellPage } from '../pages/shell-page';

const tabNames = ['シフト表', 'スタッフ', 'シフトの条件', '勤務の記録', '設定'];

test('a store past its first set-up opens the shell with its tabs and asks for staff first', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  await finishSetup(face);
  const shell = await new ShellPage(page, face).open();
  await expect(shell.tabs).toHaveText(tabNames);
  await expect(shell.tab('シフト表')).toHaveAttribute('aria-selected', 'true');
  await expect(shell.storeChoice).toBeEnabled();
  await expect(shell.screen.text('まず、スタッフを追加しましょう')).toBeVisible();
  await shell.pointer.click(shell.screen.button('スタッフを追加する'));
  await expect(shell.tab('スタッフ')).toHaveAttribute('aria-selected', 'true');
  // Away from the roster the store cannot change.
  await expect(shell.storeChoice).toBeDisabled();
  await expect(shell.screen.text('シフト表で店舗を切り替えられます')).toBeVisible();
  await shell.screen.screenshot(testInfo, 'fresh-shell');
});

test('a garbage shift.db shows the broken-data page, and "このまま使う" the fresh store\'s set-up', async ({ data, nemorika, page }) => {
  await data.write('shift.db', 'これはデータベースではありません'.repeat(200));
  const face = await nemorika.start();
  const shell = await new ShellPage(page, face).open();
  await expect(shell.troubleTitle('これまでのデータを読めませんでした')).toBeVisible();
  await expect(shell.tabs).toHaveCount(0);
  await shell.pointer.click(shell.screen.button('このまま使う'));
  // The data starts afresh, and a fresh store begins with its first set-up.
  await expect(shell.screen.heading('はじめの設定')).toBeVisible();
  await expect(shell.tabs).toHaveCount(0);
});

test('data of a newer version shows its page, with no tab bar', async ({ data, nemorika, page }) => {
  await data.call('get_store');
  await data.sql('shift.db', 'INSERT INTO schema_version (version) VALUES (9999)');
  const face = await nemorika.start();
  const shell = await new ShellPage(page, face).open();
  await expect(shell.troubleTitle('このパソコンのソフトが、データより古いです')).toBeVisible();
  await expect(shell.screen.button('使い方を見る')).toBeVisible();
  await expect(shell.tabs).toHaveCount(0);
  await expect(shell.screen.button('このまま使う')).toHaveCount(0);
});

test('two stores: switching reloads the page into the other one, adding opens the new one at its set-up', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await face.invoke('save_store', {
    store: { name: '本店', openWeekdays: 127, openFrom: 540, openTo: 1320, costLocked: false, setupStep: 9, hasPin: false },
  });
  await finishSetup(face);
  // The second store is set up too, so that both show the shell with its switcher.
  const second = (await face.invoke('create_store_profile', { name: '駅前店' })) as number;
  await face.invoke('switch_store_profile', { id: second });
  await finishSetup(face);
  await face.invoke('switch_store_profile', { id: 1 });
  const shell = await new ShellPage(page, face).open();
  await expect(shell.storeChoice.locator('option')).toHaveText(['本店', '駅前店']);

  await shell.switchStore('駅前店');
  await expect(shell.storeChoice.locator('option:checked')).toHaveText('駅前店');
  expect(((await face.invoke('get_store')) as { name: string }).name).toBe('駅前店');

  await shell.addStore('　川沿い店 ');
  // A new store opens at the first step of its set-up, its name already given.
  await expect(shell.screen.heading('はじめの設定')).toBeVisible();
  await expect(shell.page.getByText('1 / 4')).toBeVisible();
  await expect(shell.screen.field('お店の名前')).toHaveValue('川沿い店');
  expect(((await face.invoke('list_store_profiles')) as { stores: { name: string }[] }).stores.map((s) => s.name)).toEqual([
    '本店',
    '駅前店',
    '川沿い店',
  ]);
});

test('a failing command shows its sentence in the error line', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await finishSetup(face);
  // The core refuses the staff list as it would with its database held by another program.
  await page.route('**/invoke/list_staff', (route) =>
    route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, error: 'database is locked' }) }),
  );
  const shell = await new ShellPage(page, face).open();
  await expect(shell.errorLine).toHaveText('いま処理中のようです。少し待ってから、もう一度お試しください。');
});

test('a page opened without its token, or with an earlier run’s, says where to open it from and nothing else', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  await finishSetup(face);
  const where = 'このページは、ネモリカを起動したときに表示されたアドレス（またはネモリカのウィンドウ）から開いてください。';
  for (const address of [face.origin + '/', face.origin + '/#token=' + '0'.repeat(64)]) {
    await page.goto(address);
    await expect(page.getByRole('alert')).toHaveText(where);
    await expect(page.getByRole('tab')).toHaveCount(0);
    await expect(page.getByText('複数店舗の状態を確認できません', { exact: false })).toHaveCount(0);
  }
  await new ShellPage(page, face).screen.screenshot(testInfo, 'without-token');
});

test('"使い方を見る" opens the manual in a new tab of the same browser', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  await finishSetup(face);
  const settings = await new SettingsPage(page, face).openSettings();
  const [manual] = await Promise.all([
    page.context().waitForEvent('page'),
    settings.pointer.click(settings.card('使い方').getByRole('button', { name: '使い方を見る' })),
  ]);
  await expect(manual.getByRole('heading', { level: 1 })).toHaveText('ネモリカの使い方');
  expect(new URL(manual.url()).pathname).toBe('/manual/index.html');
  // Its own style sheet came with it.
  await expect(manual.locator('body')).toHaveCSS('color', 'rgb(30, 41, 59)');
  await new ShellPage(manual, face).screen.screenshot(testInfo, 'manual-tab');
  await expect(settings.card('使い方').getByRole('alert')).toHaveCount(0);
});

// Set on the page before its own script: every layout shift (Chromium's layout-shift entries), and
// the page's clock when the first frame with the grid's area, and the first with cells, had painted.
function watchShifts() {
  const seen = { shifts: [] as { at: number; value: number; moved: string[] }[], gridPainted: null as number | null, areaPainted: null as number | null };
  (window as unknown as { __shifts: typeof seen }).__shifts = seen;
  new PerformanceObserver((list) => {
    type Shift = PerformanceEntry & { value: number; sources: { node: Node | null; previousRect: DOMRectReadOnly; currentRect: DOMRectReadOnly }[] };
    // What moved, and from where to where, so that a failure says which part of the page it was.
    const named = (node: Node | null) => (node instanceof Element ? `${node.tagName.toLowerCase()}.${node.className} "${node.textContent?.slice(0, 20)}"` : String(node?.nodeName));
    const rect = (r: DOMRectReadOnly) => `${Math.round(r.x)},${Math.round(r.y)} ${Math.round(r.width)}×${Math.round(r.height)}`;
    for (const entry of list.getEntries() as Shift[]) {
      seen.shifts.push({ at: entry.startTime, value: entry.value, moved: entry.sources.map((s) => `${named(s.node)} ${rect(s.previousRect)} → ${rect(s.currentRect)}`) });
    }
  }).observe({ type: 'layout-shift', buffered: true });
  const cells = new MutationObserver(() => {
    if (!document.querySelector('[data-cell]')) return;
    cells.disconnect();
    requestAnimationFrame(() => setTimeout(() => (seen.gridPainted = performance.now()), 0));
  });
  cells.observe(document, { subtree: true, childList: true });
  const area = new MutationObserver(() => {
    if (!document.querySelector('[data-testid="roster-grid"]')) return;
    area.disconnect();
    requestAnimationFrame(() => setTimeout(() => (seen.areaPainted = performance.now()), 0));
  });
  area.observe(document, { subtree: true, childList: true });
}

// A shop of four with the shown month made.
async function shopWithItsMonth(nemorika: Nemorika) {
  const face = await nemorika.start();
  const shop = await seedShop(face, 4);
  const { year, month } = shownMonth();
  await face.invoke('make_shift', { year, month });
  return { face, shop };
}

// Holds the answers to one command back until the returned function lets them go.
async function holdAnswers(page: Page, command: string): Promise<() => void> {
  let release: () => void = () => undefined;
  const released = new Promise<void>((resolve) => (release = resolve));
  await page.route(`**/invoke/${command}`, async (route) => {
    await released;
    await route.fallback();
  });
  return release;
}

test('the page lays itself out once: nothing moves after the grid has painted, however late the store list comes', async ({ nemorika, page }) => {
  const { face, shop } = await shopWithItsMonth(nemorika);
  // The store list answers only once the grid has painted: the strip above the grid must not
  // push it down when it fills in.
  const gridShown = await holdAnswers(page, 'list_store_profiles');
  await page.addInitScript(watchShifts);
  const roster = await new RosterPage(page, face).open();
  await expect(roster.cell(shop.staffIds[0]!, 0)).toBeVisible();
  await page.waitForFunction(() => (window as unknown as { __shifts: { gridPainted: number | null } }).__shifts.gridPainted !== null);
  gridShown();
  const shell = new ShellPage(page, face);
  await expect(shell.storeChoice).toBeEnabled();
  await expect(shell.storeChoice).toHaveText('テスト食堂');
  // Two frames more, for any shift the list's arrival would cause to be noted.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const seen = await page.evaluate(() => (window as unknown as { __shifts: { shifts: { at: number; value: number; moved: string[] }[]; gridPainted: number } }).__shifts);
  expect(seen.shifts.filter((shift) => shift.at >= seen.gridPainted)).toEqual([]);
});

test('the page lays itself out once: the month\'s duties coming late move nothing drawn before them', async ({ nemorika, page }) => {
  const { face, shop } = await shopWithItsMonth(nemorika);
  // The month's duties answer only once the shell around the grid has painted, as on a slow start.
  const shellShown = await holdAnswers(page, 'list_assignments');
  await page.addInitScript(watchShifts);
  const roster = new RosterPage(page, face);
  await page.goto(face.address);
  await expect(page.getByRole('button', { name: '◀ 前月' })).toBeVisible();
  await page.waitForFunction(() => (window as unknown as { __shifts: { areaPainted: number | null } }).__shifts.areaPainted !== null);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  shellShown();
  await expect(roster.cell(shop.staffIds[0]!, 0)).toBeVisible();
  // The data has concerns: their button comes with the month, and nothing moves aside for it.
  await expect(page.getByRole('button', { name: /気になるところ/ })).toBeVisible();
  await page.waitForFunction(() => (window as unknown as { __shifts: { gridPainted: number | null } }).__shifts.gridPainted !== null);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const seen = await page.evaluate(() => (window as unknown as { __shifts: { shifts: { at: number; value: number; moved: string[] }[]; areaPainted: number } }).__shifts);
  expect(seen.shifts.filter((shift) => shift.at >= seen.areaPainted)).toEqual([]);
});
