// The records screen: planned and worked hours, a day corrected by hand, and the cost estimate
// behind its PIN.

import { expect, test } from '../harness/fixtures';
import { RecordsPage } from '../pages/records-page';
import { addStaff, dayLabelOf, finishSetup, planDay } from '../harness/seed';

test('a day marked absent leaves the worked totals and is counted as corrected', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  await finishSetup(face);
  const hana = await addStaff(face, '花子');
  await planDay(face, hana, 4);
  await planDay(face, hana, 5);
  const records = await new RecordsPage(page, face).openRecords();

  // Without corrections the worked hours are the planned ones.
  await expect(records.day('花子', dayLabelOf(4))).toHaveText('8:00');
  await expect(records.row('花子')).toContainText('2日　16時間');
  await expect(records.screen.text('直した日 0日')).toBeVisible();

  await records.markAbsent('花子', dayLabelOf(4), '急な休み');
  await expect(records.screen.status().filter({ hasText: '保存しました' })).toBeVisible();
  await expect(records.day('花子', dayLabelOf(4))).toHaveText('休');
  await expect(page.getByRole('cell').filter({ has: records.day('花子', dayLabelOf(4)) })).toHaveAttribute('title', '急な休み');
  await expect(records.row('花子')).toContainText('1日　8時間');
  await expect(records.screen.text('直した日 1日')).toBeVisible();
  await testInfo.attach('records', { path: await records.screen.screenshot(testInfo, 'records'), contentType: 'image/png' });

  // The plan still holds the day.
  await records.showBasis('予定');
  await expect(records.day('花子', dayLabelOf(4))).toHaveText('8:00');
  await expect(records.row('花子')).toContainText('2日　16時間');
});

test('the cost estimate asks for the PIN, refuses a wrong one and opens for the right one', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  await finishSetup(face);
  const hana = await addStaff(face, '花子', 1500);
  await planDay(face, hana, 4);
  await face.invoke('set_cost_lock', { on: true, pin: '1234' });
  const records = await new RecordsPage(page, face).openRecords();

  await expect(records.costButton).toHaveText('🔒 人件費のめやすを見る');
  await records.pointer.click(records.costButton);
  await records.enterPin('9999');
  await expect(records.pinDialog.getByRole('alert')).toHaveText('暗証番号が違います');
  await expect(records.pinDialog.getByLabel('暗証番号')).toHaveValue('');
  await expect(records.costDialog).toHaveCount(0);

  await records.enterPin('1234');
  await expect(records.costDialog).toBeVisible();
  await expect(records.costDialog.getByRole('row').filter({ hasText: '花子さん' })).toContainText('1日');
  await expect(records.costDialog.getByTestId('cost-total')).toHaveText(/円$/);
  await testInfo.attach('cost', { path: await records.screen.screenshot(testInfo, 'cost'), contentType: 'image/png' });

  // Open for a while: the next look needs no PIN.
  await records.keyboard.escape();
  await expect(records.costButton).toHaveText('人件費のめやすを見る');
  await records.pointer.click(records.costButton);
  await expect(records.costDialog).toBeVisible();
  await expect(records.pinDialog).toHaveCount(0);
});

test('the labour-law report opens from the bar with what the checks found', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await finishSetup(face);
  const hana = await addStaff(face, '花子');
  await planDay(face, hana, 4);
  const records = await new RecordsPage(page, face).openRecords();
  await records.pointer.click(page.getByRole('button', { name: /働き方を確かめる/ }));
  const report = records.screen.dialog(/^働き方について気づいたこと（勤務の記録から）$/);
  await expect(report).toBeVisible();
  await expect(report.getByRole('row').filter({ hasText: '花子さん' })).toContainText('8時間');
  await records.pointer.click(report.getByRole('button', { name: '閉じる' }).last());
  await expect(report).toHaveCount(0);
});

test('the lead line shows whole at the program’s own size', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await finishSetup(face);
  await addStaff(face, '花子');
  const records = await new RecordsPage(page, face).openRecords();
  const lead = records.screen.text('予定どおりだった日は、なにもしなくて大丈夫です。違った日だけ直してください。');
  await expect(lead).toBeVisible();
  // A line cut with "…" is wider inside than the box that shows it.
  expect(await lead.evaluate((el) => el.scrollWidth - el.clientWidth)).toBeLessThanOrEqual(0);
});
