// The first-run set-up: where a new store starts, what each step keeps, and that a reload comes
// back to the step reached.

import { expect, test } from '../harness/fixtures';
import type { BrowserFace } from '../harness/program';
import { listStaff, shownMonth } from '../harness/seed';
import { SetupPage } from '../pages/setup-page';

type Store = { name: string; openWeekdays: number; openFrom: number | null; openTo: number | null; setupStep: number };

const storeOf = async (face: BrowserFace) => (await face.invoke('get_store')) as Store;

test('a fresh folder opens the set-up at 1 / 4 and refuses an end before the start in place', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  const before = await storeOf(face);
  const setup = await new SetupPage(page, face).open();
  await expect(setup.counter()).toHaveText('1 / 4');
  await expect(setup.lead()).toHaveText('お店のことを教えてください');
  await expect(page.getByRole('tab')).toHaveCount(0);
  await testInfo.attach('step 1', { path: await setup.screen.screenshot(testInfo, 'setup-1'), contentType: 'image/png' });

  await setup.openingHours('23:00', '11:00');
  await setup.screen.button('次へ').click();
  await expect(setup.error()).toHaveText('終わりの時間が、始まりの時間より前になっています');
  await expect(setup.counter()).toHaveText('1 / 4');
  // Nothing was saved, the step included.
  expect(await storeOf(face)).toEqual(before);
});

test('the set-up carried through with three people ends on the roster tab with step 9 stored', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  const setup = await new SetupPage(page, face).open();

  await setup.nameStore('カフェ ひだまり');
  await setup.closeOn('日');
  await setup.next();
  await expect(setup.counter()).toHaveText('2 / 4');
  expect(await storeOf(face)).toMatchObject({ name: 'カフェ ひだまり', openWeekdays: 126, openFrom: 660, openTo: 1380, setupStep: 2 });
  await testInfo.attach('step 2', { path: await setup.screen.screenshot(testInfo, 'setup-2'), contentType: 'image/png' });

  await setup.next();
  await expect(setup.counter()).toHaveText('3 / 4');
  await setup.needOf('ホール', 2);
  await setup.needOf('キッチン', 1);
  await testInfo.attach('step 3', { path: await setup.screen.screenshot(testInfo, 'setup-3'), contentType: 'image/png' });
  await setup.next();
  await expect(setup.counter()).toHaveText('4 / 4');
  const needs = (await face.invoke('get_needs', { dayKind: 'normal' })) as { count: number }[];
  expect(needs.map((cell) => cell.count).sort()).toEqual(expect.arrayContaining([1, 2]));

  await setup.addStaff('山田 花子', ['ホール']);
  await setup.addStaff('佐藤 次郎', ['キッチン']);
  await setup.addStaff('鈴木 三郎', ['ホール', 'キッチン']);
  await expect(page.getByRole('listitem')).toHaveCount(3);
  await testInfo.attach('step 4', { path: await setup.screen.screenshot(testInfo, 'setup-4'), contentType: 'image/png' });
  await setup.next();

  await expect(setup.screen.heading('準備できました')).toBeVisible();
  await expect(page.getByText('お店: カフェ ひだまり ／ 勤務パターン: 3種類 ／ スタッフ: 3人')).toBeVisible();
  await testInfo.attach('ready', { path: await setup.screen.screenshot(testInfo, 'setup-5'), contentType: 'image/png' });
  await setup.makeFirstRosterNow(shownMonth().month);
  await expect(setup.screen.tab('シフト表')).toBeVisible();
  expect((await storeOf(face)).setupStep).toBe(9);
  expect(await listStaff(face)).toHaveLength(3);

  // The set-up's last button opens the make dialog; making fills a grid of three rows.
  const make = setup.screen.dialog('シフトを作る');
  await expect(make).toBeVisible();
  await setup.answerTo('make_shift', () => setup.pointer.click(make.getByRole('button', { name: 'シフトを作る' })));
  // One row per person (their headers read "…さん"), beside the count rows.
  await expect(page.getByRole('rowheader', { name: /さん/ })).toHaveCount(3);
  await testInfo.attach('first roster', { path: await setup.screen.screenshot(testInfo, 'first-roster'), contentType: 'image/png' });
});

test('a reload in the middle of the set-up comes back to the step reached', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const setup = await new SetupPage(page, face).open();
  await setup.next();
  await setup.next();
  await expect(setup.counter()).toHaveText('3 / 4');
  await setup.reload();
  await expect(setup.counter()).toHaveText('3 / 4');
  await setup.back();
  await expect(setup.counter()).toHaveText('2 / 4');
});

test('a pattern name pasted with a line break is refused under its row, and nothing is saved', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  const setup = await new SetupPage(page, face).open();
  await setup.nameStore('カフェ ひだまり');
  await setup.next();
  await expect(setup.counter()).toHaveText('2 / 4');
  const before = (await face.invoke('list_patterns')) as { name: string }[];
  const name = page.getByLabel(`${before[0].name}の名前`);
  // A word processor's line break arrives as U+000B, which a one-line box keeps. The step's rows
  // can still be drawn anew while the list first comes in after the step opens: the typing is
  // done again until its refusal shows.
  await expect(async () => {
    await name.fill('早\u000B番');
    await name.blur();
    await expect(page.getByRole('alert')).toHaveText('名前を入れてください', { timeout: 1000 });
  }).toPass();
  await testInfo.attach('refused', { path: await setup.screen.screenshot(testInfo, 'setup-pattern-refused'), contentType: 'image/png' });
  expect(await face.invoke('list_patterns')).toEqual(before);
});

test('a pattern row’s error leaves the columns of step 2 as they were', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const setup = await new SetupPage(page, face).open();
  await setup.nameStore('カフェ');
  await setup.next();
  await expect(setup.counter()).toHaveText('2 / 4');
  const widths = () => page.locator('thead th').evaluateAll((all) => all.map((th) => Math.round(th.getBoundingClientRect().width)));
  const start = page.getByRole('textbox', { name: /のはじまり$/ }).first();
  await expect(start).toBeVisible();
  const before = await widths();
  // As above: typing that came before the rows were drawn anew is done again.
  await expect(async () => {
    await start.fill('99:99');
    await start.blur();
    await expect(page.getByRole('alert')).toBeVisible({ timeout: 1000 });
  }).toPass();
  expect(await widths()).toEqual(before);
});
