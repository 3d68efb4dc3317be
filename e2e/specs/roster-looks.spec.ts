// The roster screen at the program's own size: a legend longer than its one-line bar, and a cell
// popover near the bottom edge while the change toast floats there.

import type { Locator } from '@playwright/test';

import { expect, test } from '../harness/fixtures';
import { RosterPage } from '../pages/roster-page';
import { isoDate, patternDuty, seedShop, shownMonth } from '../harness/seed';

type Box = { x: number; y: number; width: number; height: number };

async function box(locator: Locator): Promise<Box> {
  const found = await locator.boundingBox();
  if (!found) throw new Error('not on screen');
  return found;
}

const overlaps = (a: Box, b: Box) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

// Whether an item's whole box lies inside the visible part of the legend.
async function wholeInSight(legend: Locator, item: Locator): Promise<boolean> {
  const [area, own] = [await box(legend), await box(item)];
  return own.x >= area.x - 0.5 && own.x + own.width <= area.x + area.width + 0.5;
}

test('the legend says it has more, and its last items can be brought into view by mouse and keyboard', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedShop(face, 3);
  // With a roster the planned cost takes its place on the right, leaving the legend less room.
  const { year, month } = shownMonth();
  await face.invoke('set_assignment', { assignment: patternDuty(shop.staffIds[0]!, isoDate(year, month, 2), shop.pattern('早番').id) });
  const roster = await new RosterPage(page, face).open();

  const legend = page.getByRole('list').filter({ hasText: '時間の希望' });
  const first = legend.getByRole('listitem').first();
  const last = legend.getByRole('listitem').filter({ hasText: '時間の希望' });
  const prefer = legend.getByRole('listitem').filter({ hasText: 'できれば休み' });
  await expect(first).toBeVisible();
  expect(await wholeInSight(legend, last)).toBe(false);

  // The bar stays one line.
  expect((await box(legend)).height).toBeLessThanOrEqual(28);

  const more = roster.screen.button('色の説明の続きを見る');
  await expect(more).toBeVisible();
  await roster.pointer.click(more);
  await expect.poll(() => wholeInSight(legend, last)).toBe(true);
  expect(await wholeInSight(legend, prefer)).toBe(true);

  // At the end the same button leads back to the start.
  const back = roster.screen.button('色の説明のはじめに戻る');
  await expect(back).toBeVisible();
  await back.focus();
  await roster.keyboard.enter();
  await expect.poll(() => wholeInSight(legend, first)).toBe(true);
  expect(await wholeInSight(legend, last)).toBe(false);

  // From the keyboard alone: the button again, then the legend itself with the arrow keys.
  await expect(more).toBeVisible();
  await more.focus();
  await roster.keyboard.press('Space');
  await expect.poll(() => wholeInSight(legend, last)).toBe(true);
  await roster.pointer.click(back);
  await expect.poll(() => wholeInSight(legend, first)).toBe(true);
  await legend.focus();
  await roster.keyboard.press('End');
  await expect.poll(() => wholeInSight(legend, last)).toBe(true);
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
