// The roster's dialogs end to end on a small seeded shop: making with its progress and result,
// the concerns and their jump to a cell, wishes that outlive a reload, a month backup put back,
// saving a PDF through the in-page save dialog, and printing through the print sheet.

import { readFile } from 'node:fs/promises';

import { expect, test } from '../harness/fixtures';
import { makingTimeoutMs } from '../harness/program';
import { seedDialogShop } from '../harness/seed';
import { ConditionsPage } from '../pages/conditions-page';
import { RosterDialogs } from '../pages/roster-dialogs';
import { StaffPage } from '../pages/staff-page';

type Assignment = { staffId: number; date: string; kind: string };

test('making shows its progress, then the result, and the grid fills', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedDialogShop(face);
  const roster = await new RosterDialogs(page, face).open();
  await expect(roster.filledCells()).toHaveCount(0);

  const dialog = await roster.makeRoster();
  await expect(dialog).toContainText('シフトを作っています');
  await expect(dialog).toContainText(`${shop.month}月のシフトができました`, { timeout: makingTimeoutMs });
  await expect(dialog).toContainText(/気になるところが\d+(?:つ|個)あります/);
  await roster.pointer.click(dialog.getByRole('button', { name: 'あとで見る' }));
  await expect(dialog).toBeHidden();
  await expect(roster.filledCells().first()).toBeVisible();
  const stored = (await face.invoke('list_assignments', { year: shop.year, month: shop.month })) as Assignment[];
  expect(stored.filter((a) => a.kind === 'pattern').length).toBeGreaterThan(0);
});

test('the toolbar counts the concerns the dialog lists, and そこを見る brings the cell into view', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedDialogShop(face);
  const roster = await new RosterDialogs(page, face).open();
  const made = await roster.makeRoster();
  await expect(made).toContainText(/気になるところが\d+(?:つ|個)あります/, { timeout: makingTimeoutMs });
  const result = await made.getByText(/気になるところが\d+(?:つ|個)あります/).textContent();
  await roster.pointer.click(made.getByRole('button', { name: '気になるところを見る' }));

  const concerns = roster.dialog(/^気になるところ（\d+(?:つ|個)）$/);
  await expect(concerns).toBeVisible();
  const title = (await concerns.getByRole('heading', { level: 2 }).textContent()) ?? '';
  const [, digits, counter] = /（(\d+)(つ|個)）/.exec(title) ?? [];
  const listed = Number(digits);
  expect(result).toBe(`気になるところが${listed}${counter}あります`);
  await expect.poll(() => roster.toolbarConcernCount()).toBe(listed);

  // The shortage of the busy 29th names no one: the jump goes to the first person's cell.
  const busyDay = concerns.getByRole('listitem').filter({ hasText: /29日.*足りません/ });
  const target = roster.cell(shop.staffIds[0]!, 28);
  await expect(target).not.toBeInViewport();
  await roster.pointer.click(busyDay.getByRole('button', { name: 'そこを見る' }));
  await expect(concerns).toBeHidden();
  await expect(target).toBeInViewport();

  // Setting them all aside hides the toolbar's button until the roster changes again.
  await roster.openConcerns();
  await roster.pointer.click(roster.screen.button('全部そのままでいい'));
  await expect(roster.concernsButton()).toBeHidden();
});

// What the concerns dialog lists, then closed again; empty when the toolbar shows no concerns.
async function concernsListed(roster: RosterDialogs): Promise<string[]> {
  if ((await roster.concernsButton().count()) === 0) return [];
  const dialog = await roster.openConcerns();
  await expect(dialog).toBeVisible();
  const listed = await dialog.getByRole('listitem').allTextContents();
  await roster.keyboard.escape();
  await expect(dialog).toBeHidden();
  return listed;
}

test('the concerns follow a person leaving and a need raised, as a fresh page reads them', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  const shop = await seedDialogShop(face);
  await face.invoke('make_shift', { year: shop.year, month: shop.month });
  const roster = await new RosterDialogs(page, face).open();
  await expect(roster.filledCells().first()).toBeVisible();

  // The count and the list a page opened now shows, to compare the working page with.
  const fresh = async () => {
    const other = await page.context().newPage();
    try {
      const view = await new RosterDialogs(other, face).open();
      await expect(view.filledCells().first()).toBeVisible();
      await expect(view.concernsButton()).toBeVisible();
      return { count: await view.toolbarConcernCount(), listed: await concernsListed(view) };
    } finally {
      await other.close();
    }
  };
  const before = await concernsListed(roster);

  const staff = new StaffPage(page, face);
  await staff.screen.tab('スタッフ').click();
  await staff.ready();
  await staff.openPerson('佐藤 花子');
  await staff.chooseStatus('退職');
  await staff.pressSave();
  await staff.answerTo('list_staff', () => staff.confirm());
  await staff.screen.tab('シフト表').click();
  const afterLeaving = await fresh();
  await expect(roster.concernsButton()).toHaveText(new RegExp(`気になるところ ${afterLeaving.count}$`));
  expect(await concernsListed(roster)).toEqual(afterLeaving.listed);
  expect(afterLeaving.listed).not.toEqual(before);
  await testInfo.attach('after leaving', { path: await roster.screen.screenshot(testInfo, 'after-leaving'), contentType: 'image/png' });

  const conditions = new ConditionsPage(page, face);
  await conditions.ready();
  await conditions.setNeed('ホール', '遅番', 2);
  await conditions.saveNeeds();
  await conditions.screen.tab('シフト表').click();
  const afterRaising = await fresh();
  await expect(roster.concernsButton()).toHaveText(new RegExp(`気になるところ ${afterRaising.count}$`));
  expect(await concernsListed(roster)).toEqual(afterRaising.listed);
  expect(afterRaising.listed).not.toEqual(afterLeaving.listed);
});

test('a wish entered in the wishes dialog is still there after a reload', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedDialogShop(face);
  const roster = await new RosterDialogs(page, face).open();
  const wishes = await roster.openWishes();
  const cell = roster.wishCell(shop.staffIds[1]!, 9);
  await roster.answerTo('set_wish', () => roster.pointer.click(cell));
  await expect(cell).toHaveText('░');
  await roster.answerTo('set_wish', () => roster.pointer.click(cell));
  await expect(cell).toHaveText('▓');

  await roster.pointer.click(wishes.getByRole('button', { name: '時間の希望' }));
  const timed = roster.wishCell(shop.staffIds[2]!, 3);
  await roster.pointer.click(timed);
  const popover = roster.dialog('出られる時間を決める');
  await roster.pointer.click(popover.getByRole('button', { name: '午前だけ' }));
  await roster.answerTo('set_wish', () => roster.pointer.click(popover.getByRole('button', { name: 'この内容にする' })));
  await expect(timed).toHaveText('9');

  await roster.reload();
  await roster.openWishes();
  await expect(roster.wishCell(shop.staffIds[1]!, 9)).toHaveText('▓');
  await expect(roster.wishCell(shop.staffIds[2]!, 3)).toHaveText('9');
  const stored = (await face.invoke('list_wishes', { year: shop.year, month: shop.month })) as { kind: string }[];
  expect(stored.map((w) => w.kind).sort()).toEqual(['must_rest', 'time']);
});

test('restoring a month backup gives back the roster from before the making', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedDialogShop(face);
  const before = [1, 2, 3].map((day) => ({
    staffId: shop.staffIds[0]!,
    date: shop.date(day),
    kind: 'rest',
    patternId: null,
    fromMin: null,
    toMin: null,
    breakMin: null,
    overMustRest: false,
  }));
  for (const assignment of before) await face.invoke('set_assignment', { assignment });
  const roster = await new RosterDialogs(page, face).open();
  await expect(roster.cell(shop.staffIds[0]!, 0)).toHaveText('休');

  await roster.makeRosterAndClose();
  await expect(roster.filledCells().first()).toBeVisible();

  const backups = await roster.openBackups();
  const row = backups.getByRole('listitem').filter({ hasText: 'シフトを作る の直前' });
  await expect(row).toContainText('3件');
  await roster.answerTo('list_assignments', () => roster.pointer.click(row.getByRole('button', { name: 'これに戻す' })));
  await expect(backups).toBeHidden();
  await expect(roster.filledCells()).toHaveCount(0);
  for (const day of [0, 1, 2]) await expect(roster.cell(shop.staffIds[0]!, day)).toHaveText('休');
  const stored = (await face.invoke('list_assignments', { year: shop.year, month: shop.month })) as Assignment[];
  expect(stored.map((a) => [a.staffId, a.date, a.kind])).toEqual(before.map((a) => [a.staffId, a.date, a.kind]));
});

test('a PDF saved through the in-page save dialog is a PDF, and cancelling says so', async ({ data, nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedDialogShop(face);
  const roster = await new RosterDialogs(page, face).open();
  await roster.makeRosterAndClose();

  const dialog = await roster.openSavePrint();
  await roster.pointer.click(dialog.getByRole('button', { name: 'このまま保存する' }));
  await roster.pointer.click(dialog.getByRole('button', { name: /PDFで保存する/ }));
  await expect(roster.screen.field('保存する場所とファイルの名前')).toHaveValue(`${shop.year}年${shop.month}月シフト表.pdf`);
  const file = data.resolve('シフト表.pdf');
  await roster.answerSaveDialog(file);
  await expect(dialog.getByRole('status')).toHaveText('✓ 保存しました');
  const bytes = await readFile(file);
  expect(bytes.subarray(0, 4).toString('latin1')).toBe('%PDF');

  await roster.pointer.click(dialog.getByRole('button', { name: /Excelで書き出す/ }));
  await roster.answerSaveDialog(null);
  await expect(dialog.getByRole('status')).toHaveText('✓ やめました');
  expect(await data.exists('シフト表.xlsx')).toBe(false);
});

test('printing puts the roster into the print sheet and takes it away afterwards', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await seedDialogShop(face);
  const roster = await new RosterDialogs(page, face).open();
  await roster.makeRosterAndClose();
  // What the print function sees when it runs; the real one would stop at the browser's dialog.
  await page.evaluate(() => {
    const seen = window as unknown as { printedSheet?: { svg: boolean; printing: string | null } };
    window.print = () => {
      const sheet = document.getElementById('print-sheet');
      seen.printedSheet = {
        svg: sheet?.firstElementChild?.tagName.toLowerCase() === 'svg',
        printing: document.documentElement.getAttribute('data-printing'),
      };
      window.dispatchEvent(new Event('afterprint'));
    };
  });

  const dialog = await roster.openSavePrint();
  await roster.pointer.click(dialog.getByRole('button', { name: /印刷する/ }));
  const seen = await page.waitForFunction(() => (window as unknown as { printedSheet?: unknown }).printedSheet);
  expect(await seen.jsonValue()).toEqual({ svg: true, printing: 'on' });
  await expect(page.locator('#print-sheet')).toHaveCount(0);
  await expect(page.locator('html')).not.toHaveAttribute('data-printing');
});
