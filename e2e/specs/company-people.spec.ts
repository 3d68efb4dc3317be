// The company's people: names pasted from a spreadsheet, two registrations of one person made
// one, and a person's conditions edited.

import { expect, test } from '../harness/fixtures';
import { companySnapshot, seedCompany } from '../harness/company-seed';
import { CompanyPeoplePage } from '../pages/company-people-page';

test('names pasted in bulk become people, and two registrations of one person are merged', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const seeded = await seedCompany(face, { stores: ['本店', '駅前店'], peoplePerStore: 2 });
  const [main, station] = seeded.stores;
  const people = new CompanyPeoplePage(page, face);
  await people.open();
  await people.openPeople();

  // A spreadsheet's rows: the first column only, the blank line skipped, the repeat kept.
  await people.pasteNames('川口 一郎\t090-0000-0000\r\n\r\n森 さくら\t\n森 さくら\n', '駅前店');
  await people.pasteNames('川口 一郎', '本店');
  let snap = await companySnapshot(face);
  const pasted = snap.people.slice(seeded.people.length);
  expect(pasted.map((p) => [p.staff.name, p.homeStoreId, p.conditionsConfirmed])).toEqual([
    ['川口 一郎', station.id, false],
    ['森 さくら', station.id, false],
    ['森 さくら', station.id, false],
    ['川口 一郎', main.id, false],
  ]);
  await expect(people.rows('森 さくら')).toHaveCount(2);
  await expect(people.rows('川口 一郎')).toHaveCount(2);
  await expect(people.rows('川口 一郎').first()).toContainText('勤務条件の確認待ち');

  await people.merge('川口 一郎（駅前店）', '川口 一郎（本店）');
  snap = await companySnapshot(face);
  const merged = snap.people.filter((p) => p.staff.name === '川口 一郎');
  expect(merged).toHaveLength(1);
  expect(merged[0]).toMatchObject({
    staff: { id: pasted[0]!.staff.id },
    homeStoreId: station.id,
    memberships: [
      { storeId: station.id, roleIds: [] },
      { storeId: main.id, roleIds: [] },
    ],
  });
  await expect(people.rows('川口 一郎')).toHaveCount(1);
  await expect(people.rows('川口 一郎')).toContainText('勤務可：駅前店、本店');

  // The search takes the text as typed.
  await people.search('森');
  await expect(people.list.getByRole('row')).toHaveCount(3);
});

test("a person's conditions are edited and saved; a refused save keeps the editor open", async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const seeded = await seedCompany(face, { stores: ['本店', '駅前店'], peoplePerStore: 2 });
  // A person of the first store only.
  const subject = seeded.people[1]!;
  const name = subject.staff.name;
  const [main, station] = seeded.stores;
  const people = new CompanyPeoplePage(page, face);
  await people.open();
  await people.openPeople();

  const editor = await people.editPerson(name);
  await expect(editor.getByRole('heading', { name: '職員の条件' })).toBeVisible();
  await editor.getByLabel('名前', { exact: true }).fill('   ');
  expect(await people.saveEditor()).toBe(false);
  await expect(editor.getByRole('alert')).toHaveText('職員名は1〜80文字で入力してください');

  await editor.getByLabel('名前', { exact: true }).fill(`${name}（新）`);
  await editor.getByLabel('所属店舗').selectOption({ label: '駅前店' });
  await expect(editor.getByRole('checkbox', { name: /^駅前店/ })).toBeChecked();
  await expect(editor.getByRole('checkbox', { name: /^駅前店/ })).toBeDisabled();
  await editor.getByLabel('在籍状態').selectOption({ label: '休職中' });
  await editor.getByLabel('勤務時間の上限（時間）').fill('160.25');
  await editor.getByLabel('早出回数の上限（回）').fill('4');
  await editor.getByRole('checkbox', { name: '日', exact: true }).uncheck();
  expect(await people.saveEditor()).toBe(true);
  await expect(editor).toBeHidden();

  const saved = (await companySnapshot(face)).people.find((p) => p.staff.id === subject.staff.id)!;
  expect(saved).toMatchObject({
    staff: { name: `${name}（新）`, status: 'leave', availableWeekdays: 126 },
    homeStoreId: station.id,
    maxMonthMinutes: 9615,
    maxEarlyCount: 4,
    conditionsConfirmed: true,
  });
  expect(saved.memberships).toEqual([...subject.memberships, { storeId: station.id, roleIds: [] }]);
  expect(subject.memberships.map((m) => m.storeId)).toEqual([main.id]);
  const row = people.rows(`${name}（新）`);
  await expect(row).toContainText('休職中');
  await expect(row).toContainText('160時間15分');
  await expect(row).toContainText('早出 4回まで');
});
