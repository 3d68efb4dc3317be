// The roster screen at the program's own size: a legend longer than its one-line bar, a full
// toolbar, the wishes dialog's two modes, and a cell popover near the bottom edge while the change
// toast floats there.

import type { Locator, Page } from '@playwright/test';

import { expect, test } from '../harness/fixtures';
import type { BrowserFace } from '../harness/program';
import { RosterPage } from '../pages/roster-page';
import { isoDate, patternDuty, seedShop, shownMonth } from '../harness/seed';

type Box = { x: number; y: number; width: number; height: number };

async function box(locator: Locator): Promise<Box> {
  const found = await locator.boundingBox();
  if (!found) throw new Error('not on screen');
  return found;
}

const overlaps = (a: Box, b: Box) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

// The legend's items in sight: each must lie whole inside the legend's area, and the button that
// turns its pages must cover none of them.
async function shownItems(legend: Locator, more: Locator): Promise<string[]> {
  const area = await box(legend.locator('..'));
  const button = (await more.isVisible()) ? await box(more) : null;
  const shown: string[] = [];
  for (const item of await legend.getByRole('listitem').all()) {
    if (!(await item.isVisible())) continue;
    const own = await box(item);
    expect(own.x, await item.innerText()).toBeGreaterThanOrEqual(area.x - 0.5);
    expect(own.x + own.width, await item.innerText()).toBeLessThanOrEqual(area.x + area.width + 0.5);
    if (button) expect(overlaps(own, button), await item.innerText()).toBe(false);
    shown.push(await item.innerText());
  }
  return shown;
}

// The roster screen of a shop of three with one duty made: the month has a roster.
async function openWithRoster(face: BrowserFace, page: Page): Promise<RosterPage> {
  const shop = await seedShop(face, 3);
  const { year, month } = shownMonth();
  await face.invoke('set_assignment', { assignment: patternDuty(shop.staffIds[0]!, isoDate(year, month, 2), shop.pattern('早番').id) });
  return new RosterPage(page, face).open();
}

test('the legend shows whole items a page at a time, turned by mouse and keyboard', async ({ nemorika, page }) => {
  // With a roster the planned cost takes its place on the right, leaving the legend less room.
  const roster = await openWithRoster(await nemorika.start(), page);

  const legend = page.getByRole('list', { name: '色の説明' });
  const more = roster.screen.button('色の説明の続きを見る');
  const back = roster.screen.button('色の説明のはじめに戻る');
  // By place, not by role: the role leaves out the items off the shown page.
  const first = legend.locator('li').first();
  const last = legend.locator('li').filter({ hasText: '時間の希望' });
  await expect(first).toBeVisible();
  await expect(more).toBeVisible();
  await expect(last).toBeHidden();
  const firstPage = await shownItems(legend, more);

  // The bar stays one line.
  expect((await box(legend)).height).toBeLessThanOrEqual(28);

  // Page by page to the end, every item seen once and whole.
  const seen = [...firstPage];
  let current = firstPage;
  for (let turns = 0; (await more.isVisible()) && turns < 10; turns++) {
    await roster.pointer.click(more);
    const before = current;
    await expect.poll(async () => (current = await shownItems(legend, more.or(back)))).not.toEqual(before);
    seen.push(...current);
  }
  await expect(back).toBeVisible();
  await expect(last).toBeVisible();
  expect(new Set(seen).size).toBe(seen.length);
  for (const label of ['できれば休み', '時間の希望']) expect(seen.join('|')).toContain(label);
  expect(seen).toHaveLength(await legend.locator('li').count());

  // At the end the same button leads back to the start, from the keyboard too.
  await back.focus();
  await roster.keyboard.enter();
  await expect(first).toBeVisible();
  expect(await shownItems(legend, more)).toEqual(firstPage);

  // From the keyboard alone: the button again, then the legend itself with the keys.
  await more.focus();
  await roster.keyboard.press('Space');
  await expect(first).toBeHidden();
  await legend.focus();
  await roster.keyboard.press('Home');
  await expect(first).toBeVisible();
  await roster.keyboard.press('End');
  await expect(last).toBeVisible();
  await shownItems(legend, back);
});

test('a popover opened near the bottom keeps its buttons clear of the change toast', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedShop(face, 14);
  const { year, month } = shownMonth();
  const early = shop.pattern('早番').id;
  // A day near the grid's left whose popover spans the window's centre, where the toast stands;
  // the shop is closed on Sundays.
  const day = [7, 8, 6].find((d) => new Date(year, month - 1, d + 1).getDay() !== 0)!;
  // A pattern duty that day for everyone, so that any of them can be replaced.
  for (const id of shop.staffIds) await face.invoke('set_assignment', { assignment: patternDuty(id, isoDate(year, month, day + 1), early) });
  const roster = await new RosterPage(page, face).open();

  // One change puts the toast up; its box is where any toast of this screen stands.
  await roster.makeRest(shop.staffIds[0]!, day);
  const toast = roster.screen.status();
  await expect(toast).toHaveText(/変えました|気になるところが/);
  const toastBox = await box(toast);

  // The lowest person whose row is still in sight, on a day whose popover spans the centre. The
  // count rows stay at the grid's foot over the last rows, and grow once the staffing report's
  // rows are in: a cell behind them would be scrolled to by the click, and a scroll of the grid
  // closes the popover.
  await expect(page.getByRole('row', { name: /^キッチン/ })).toBeVisible();
  const foot = (await box(page.getByRole('row', { name: /^出る人数/ }))).y;
  const rows = [...shop.staffIds].reverse();
  let low: number | undefined;
  for (const id of rows) {
    const cell = await roster.cell(id, day).boundingBox();
    if (cell && cell.y + cell.height <= foot) {
      low = id;
      break;
    }
  }
  const popover = await roster.openCell(low!, day);
  await roster.pointer.click(popover.getByRole('button', { name: 'この人を別の人に替える' }));
  await expect(popover.getByRole('button', { name: /さん/ }).first()).toBeVisible();

  for (const name of ['やめる', 'この人にする']) {
    expect(overlaps(await box(popover.getByRole('button', { name, exact: true })), toastBox), name).toBe(false);
  }
  expect((await box(popover)).y + (await box(popover)).height).toBeLessThanOrEqual(toastBox.y);
});

test('the toolbar keeps one row with room to spare at the window’s width', async ({ nemorika, page }) => {
  // A roster brings the concerns' button in.
  const roster = await openWithRoster(await nemorika.start(), page);
  const save = roster.screen.button('保存・印刷する');
  await expect(roster.screen.button('↩ 作る前に戻す')).toBeVisible();
  await expect(page.getByRole('button', { name: /気になるところ/ })).toBeVisible();
  const toolbar = save.locator('..');
  const rows = await toolbar.evaluate((bar) => new Set(Array.from(bar.children, (c) => Math.round(c.getBoundingClientRect().top + c.getBoundingClientRect().height / 2))).size);
  expect(rows).toBe(1);
  // What the row leaves free: a two-digit count of concerns and a longer month still fit.
  const free = await toolbar.locator('[class*="spacer"]').evaluate((el) => el.getBoundingClientRect().width);
  expect(free).toBeGreaterThanOrEqual(14);
});

test('the wishes dialog keeps its grid in place across modes, and the time popover its words whole', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedShop(face, 3);
  const roster = await new RosterPage(page, face).open();
  await roster.pointer.click(roster.screen.button('休みの希望を入れる'));
  const dialog = roster.screen.dialog('休みの希望を入れる');
  const grid = dialog.getByRole('table');
  await expect(grid).toBeVisible();
  const before = await box(grid);
  await roster.pointer.click(dialog.getByRole('button', { name: '時間の希望' }));
  await expect(dialog.getByText('マスをクリックすると、その人のその日の「出られる時間」を決められます')).toBeVisible();
  expect((await box(grid)).y).toBe(before.y);

  // A cell with a wish, so that the popover offers to clear it too.
  const cell = page.locator(`[data-wish-cell="${shop.staffIds[1]}-3"]`);
  await roster.pointer.click(cell);
  const popover = page.getByRole('dialog', { name: '出られる時間を決める' });
  await roster.answerTo('set_wish', () => roster.pointer.click(popover.getByRole('button', { name: 'この内容にする' })));
  await expect(popover).toBeHidden();
  await roster.pointer.click(cell);
  await expect(popover.getByRole('button', { name: '希望を消す' })).toBeVisible();
  for (const name of ['希望を消す', 'やめる', 'この内容にする']) {
    const lines = await popover.getByRole('button', { name, exact: true }).evaluate((el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      return new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top))).size;
    });
    expect(lines, name).toBe(1);
  }
});
