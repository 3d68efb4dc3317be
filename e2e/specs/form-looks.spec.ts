// Lists, number fields and time fields in the page's own look, the same in the window's WebKitGTK
// as here: what the engine would draw of its own (GTK's tall grey lists, spinners, the clock's
// time in an empty time field) is switched off where it can be read.

import type { Locator, Page } from '@playwright/test';

import { expect, test } from '../harness/fixtures';
import { seedCompany } from '../harness/company-seed';
import { addStaff, dayLabelOf, finishSetup, planDay } from '../harness/seed';
import { CompanyPeoplePage } from '../pages/company-people-page';
import { RecordsPage } from '../pages/records-page';

const style = (field: Locator, property: string, pseudo?: string) =>
  field.evaluate((el, [name, part]) => getComputedStyle(el, part ?? null).getPropertyValue(name!), [property, pseudo] as const);

test('lists draw their own arrow at the height of a field, and number fields have no spinners', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  await finishSetup(face);
  const hana = await addStaff(face, '花子');
  await planDay(face, hana, 4);
  const records = await new RecordsPage(page, face).openRecords();

  const stores = records.storeChoice;
  await expect(stores).toBeVisible();
  expect(await style(stores, 'appearance')).toBe('none');
  expect(await style(stores, 'background-image')).toContain('data:image/svg+xml');
  expect((await stores.boundingBox())!.height).toBeLessThanOrEqual(32);

  await records.pointer.click(records.day('花子', dayLabelOf(4)));
  const editor = records.screen.dialog('実際の勤務時間を直す');
  const minutes = editor.getByRole('spinbutton', { name: '休憩' });
  expect(await style(minutes, 'appearance')).toBe('textfield');

  // "実際" heads the line of its two choices.
  const choices = editor.getByRole('radiogroup', { name: '実際' });
  const label = (await choices.getByText('実際', { exact: true }).boundingBox())!;
  const worked = (await choices.getByText('この日は働いた').boundingBox())!;
  expect(Math.abs(label.y + label.height / 2 - (worked.y + worked.height / 2))).toBeLessThan(4);
  expect(label.x + label.width).toBeLessThanOrEqual(worked.x);
  await testInfo.attach('actual editor', { body: await editor.screenshot(), contentType: 'image/png' });
});

test('an empty time field shows nothing that reads as a time', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  const snap = await seedCompany(face, { stores: ['本店'], peoplePerStore: 1 });
  const people = new CompanyPeoplePage(page, face);
  await people.open();
  await people.openPeople();
  const editor = await people.editPerson(snap.people[0]!.staff.name);
  const from = editor.getByLabel('勤務できる開始時刻', { exact: true });
  await expect(from).toHaveValue('');
  await testInfo.attach('person editor', { body: await editor.screenshot(), contentType: 'image/png' });
  expect(await inkIn(page, from)).toBe(0);

  // Once set, the time shows.
  await from.fill('09:00');
  await editor.getByLabel('名前', { exact: true }).focus();
  await expect(from).toHaveValue('09:00');
  expect(await inkIn(page, from)).toBeGreaterThan(20);
});

// How many dark pixels the text part of a field shows (its left two thirds, inside the border,
// clear of the clock button at its right end), counted in a blank page of the same browser.
async function inkIn(page: Page, field: Locator): Promise<number> {
  const box = (await field.boundingBox())!;
  const png = await page.screenshot({ clip: { x: box.x + 3, y: box.y + 3, width: (box.width - 6) * 0.66, height: box.height - 6 } });
  const scratch = await page.context().newPage();
  try {
    return await scratch.evaluate(async (source) => {
      const image = new Image();
      image.src = source;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext('2d')!;
      context.drawImage(image, 0, 0);
      const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
      let dark = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i]! + data[i + 1]! + data[i + 2]! < 3 * 128) dark++;
      return dark;
    }, `data:image/png;base64,${png.toString('base64')}`);
  } finally {
    await scratch.close();
  }
}
