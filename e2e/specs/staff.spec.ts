// The staff tab: adding and changing people, a birthday that cannot be, and a retirement that
// takes duties out of the month.

import { expect, test } from '../harness/fixtures';
import type { BrowserFace } from '../harness/program';
import { dateOf, finishSetup, listStaff, saveStaff } from '../harness/seed';
import { StaffPage } from '../pages/staff-page';

type Role = { id: number; name: string };
type Pattern = { id: number; name: string };

async function rolesByName(face: BrowserFace): Promise<Map<string, number>> {
  const roles = (await face.invoke('list_roles')) as Role[];
  return new Map(roles.map((role) => [role.name, role.id]));
}

test('a person is added with roles, then changed, and the list follows', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await finishSetup(face);
  const staff = await new StaffPage(page, face).open();
  await expect(page.getByText('まだスタッフを追加していません')).toBeVisible();

  await staff.startAdding();
  await staff.typeName('山田 花子');
  await staff.tickRole('ホール');
  await staff.chooseEmployment('パート');
  await staff.fillDetail('時給', '1100');
  await staff.save();
  await expect(staff.screen.status()).toHaveText('保存しました');
  await expect(staff.row('山田 花子')).toContainText('ホール');
  await expect(staff.row('山田 花子')).toContainText('1,100円');
  await expect(staff.count()).toHaveText('スタッフ　1人');

  const roles = await rolesByName(face);
  const [added] = await listStaff(face);
  expect(added).toMatchObject({ name: '山田 花子', employment: 'part', hourlyWage: 1100, roleIds: [roles.get('ホール')] });

  await staff.openPerson('山田 花子');
  await expect(staff.form.getByLabel('名前', { exact: true })).toHaveValue('山田 花子');
  await staff.tickRole('キッチン');
  await staff.setBirthday('2000', '2', '29');
  await expect(staff.form.getByText(/^（\d+歳）$/)).toBeVisible();
  await staff.save();
  const [changed] = await listStaff(face);
  expect(changed).toMatchObject({ id: added!.id, birthday: '2000-02-29' });
  expect(changed!.roleIds.sort()).toEqual([roles.get('ホール'), roles.get('キッチン')].sort());
  await expect(staff.row('山田 花子')).toContainText(/（\d+歳）/);
});

test('a birthday that does not exist is refused in the form and nothing is saved', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await finishSetup(face);
  await saveStaff(face, { name: '佐藤 次郎', birthday: '1990-04-01' });
  const staff = await new StaffPage(page, face).open();

  await staff.openPerson('佐藤 次郎');
  await staff.setBirthday('2001', '2', '29');
  await staff.pressSave();
  await expect(staff.formError()).toHaveText('生年月日に、ない日が入っています。年・月・日をご確認ください。');
  await expect(staff.form).toBeVisible();

  // An end before the start is refused in the same place.
  await staff.setBirthday('1990', '4', '1');
  await staff.fillDetail('出られる時間（から）', '22:00');
  await staff.fillDetail('出られる時間（まで）', '9:00');
  await staff.pressSave();
  await expect(staff.formError()).toHaveText('終わりの時間が、始まりの時間より前になっています');

  const [stored] = await listStaff(face);
  expect(stored).toMatchObject({ birthday: '1990-04-01', availableFrom: null, availableTo: null });
});

test('retiring a person with duties this month asks first, then the person leaves the list', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await finishSetup(face);
  const hanako = await saveStaff(face, { name: '山田 花子' });
  await saveStaff(face, { name: '佐藤 次郎' });
  const [pattern] = (await face.invoke('list_patterns')) as Pattern[];
  for (const day of [1, 2, 3]) {
    const date = dateOf(day);
    const assignment = { staffId: hanako, date, kind: 'pattern', patternId: pattern!.id, fromMin: null, toMin: null, breakMin: null };
    await face.invoke('set_assignment', { assignment });
  }
  const staff = await new StaffPage(page, face).open();
  const inGrid = (name: string) => page.getByRole('rowheader', { name: new RegExp(name) });
  await staff.screen.tab('シフト表').click();
  await expect(inGrid('山田 花子')).toBeVisible();
  await staff.screen.tab('スタッフ').click();
  await staff.ready();

  await staff.openPerson('山田 花子');
  await staff.chooseStatus('退職');
  await staff.pressSave();
  await expect(staff.question).toContainText('山田 花子さんには、この月のシフトが3日入っています。');
  // Nothing is written before the answer.
  expect((await listStaff(face)).map((s) => s.name)).toContain('山田 花子');

  await staff.answerTo('list_staff', () => staff.confirm());
  await expect(staff.form).toHaveCount(0);
  await expect(staff.screen.status()).toHaveText('保存しました。在籍していない方は、上の「退職した人も見る」で見られます。');
  await expect(staff.row('山田 花子')).toHaveCount(0);
  expect((await listStaff(face)).map((s) => s.name)).toEqual(['佐藤 次郎']);

  // Her row leaves the roster; the others stay.
  await staff.screen.tab('シフト表').click();
  await expect(inGrid('佐藤 次郎')).toBeVisible();
  await expect(inGrid('山田 花子')).toHaveCount(0);
  await staff.screen.tab('スタッフ').click();
  await staff.ready();

  // The box the toast names brings the person back into view.
  await staff.answerTo('list_staff', () => staff.screen.field('退職した人も見る').check());
  await expect(staff.row('山田 花子')).toContainText('退職');
});

test('a name as long as a name may be leaves the role tags and the employment whole', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await finishSetup(face);
  const roles = (await face.invoke('list_roles')) as Role[];
  await saveStaff(face, { name: 'あいう'.repeat(27).slice(0, 80), employment: 'part_time', roleIds: roles.map((r) => r.id) });
  await new StaffPage(page, face).open();
  const row = page.getByRole('row').filter({ hasText: 'アルバイト' });
  await expect(row.getByText('キッチン', { exact: true })).toBeVisible();
  // How many lines each short word of the row runs over.
  const lines = await row.evaluate((tr, words) => {
    const walker = document.createTreeWalker(tr, NodeFilter.SHOW_TEXT);
    const found: Record<string, number> = {};
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!words.includes(node.textContent!)) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      found[node.textContent!] = new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top))).size;
    }
    return found;
  }, [...roles.map((r) => r.name), 'アルバイト']);
  expect(lines).toEqual(Object.fromEntries([...roles.map((r) => [r.name, 1]), ['アルバイト', 1]]));
});
