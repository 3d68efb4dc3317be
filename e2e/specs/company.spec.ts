// Company mode: turned on from the settings, the month made for the stores, and a screen left
// behind by another change told to read again.

import { expect, test } from '../harness/fixtures';
import type { BrowserFace } from '../harness/program';
import { companySnapshot, seedCompany, type CompanySnapshot } from '../harness/company-seed';
import { finishSetup, isoDate, saveStaff, shownMonth } from '../harness/seed';
import { CompanyPage } from '../pages/company-page';
import { SettingsPage } from '../pages/settings-page';

type Duty = { id: number; personId: number; storeId: number; date: string; label: string };
type Person = { staff: { id: number; name: string }; conditionsConfirmed: boolean };
type Snapshot = { revision: number; people: Person[]; duties: Duty[] };

const { year, month } = shownMonth();

async function snapshot(face: BrowserFace): Promise<Snapshot> {
  return (await face.invoke('company_command', { op: 'snapshot', year, month, payload: {} })) as Snapshot;
}

test('company mode from the settings: the month is made, each duty shows in its store and for its person, and a stale screen is told to read again', async ({
  nemorika,
  page,
}, testInfo) => {
  const face = await nemorika.start();
  await finishSetup(face);
  await face.invoke('save_store', { store: { name: '本店', openWeekdays: 127, openFrom: 540, openTo: 1320 } });
  const roles = (await face.invoke('list_roles')) as { id: number; name: string }[];
  const hall = roles.find((r) => r.name === 'ホール')!.id;
  const kitchen = roles.find((r) => r.name === 'キッチン')!.id;
  for (const [name, role] of [['佐藤 一郎', hall], ['鈴木 花子', kitchen], ['髙橋 健', hall]] as const)
    await saveStaff(face, { name, roleIds: [role] });

  const settings = await new SettingsPage(page, face).openSettings();
  await settings.pointer.click(settings.card('複数店舗・ヘルプをまとめて管理').getByRole('button', { name: 'まとめて管理する' }));
  const start = settings.screen.dialog('複数店舗の管理を開始').getByRole('button', { name: 'データを引き継いで開始' });
  await Promise.all([page.waitForEvent('load'), settings.pointer.click(start)]);
  const company = new CompanyPage(page, face);
  await company.ready();
  await expect(company.tabBar.getByRole('button', { name: '店舗のシフト' })).toHaveAttribute('aria-current', 'page');

  // Another change behind the screen's back: the people's conditions confirmed through the
  // command surface, so the screen's revision is old.
  let current = await snapshot(face);
  for (const person of current.people) {
    current = (await face.invoke('company_command', {
      op: 'save_person',
      year,
      month,
      payload: { person: { ...person, conditionsConfirmed: true } },
      revision: current.revision,
    })) as Snapshot;
  }
  await company.generate();
  const refusal = page.getByRole('alert');
  await expect(refusal).toContainText('別の操作で内容が変わりました。画面を読み直してください');
  expect((await snapshot(face)).duties).toHaveLength(0);
  await testInfo.attach('stale', { path: await company.screen.screenshot(testInfo, 'stale'), contentType: 'image/png' });

  // The button the sentence goes with reads the screen again in place.
  await company.pointer.click(refusal.getByRole('button', { name: '画面を読み直す' }));
  await expect(refusal).toHaveCount(0);
  await company.generate();
  const made = await snapshot(face);
  expect(made.duties.length).toBeGreaterThan(0);
  const duty = made.duties[0]!;
  const name = made.people.find((p) => p.staff.id === duty.personId)!.staff.name;
  await expect(company.cell(name, duty.date, '本店')).toContainText(duty.label);

  await company.openView('職員別のシフト');
  await expect(company.cell(name, duty.date, '全店舗')).toContainText(duty.label);
});

test('a duty added on the month screen shows in its store and in the person month', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const seeded = await seedCompany(face, { peoplePerStore: 2 });
  const station = seeded.stores.find((s) => s.name === '駅前店')!;
  const person = seeded.people.find((p) => p.homeStoreId === station.id)!;
  const name = person.staff.name;
  const date = isoDate(year, month, 10);

  const company = await new CompanyPage(page, face).open();
  await company.pointer.click(company.cell(name, date, '駅前店'));
  const day = company.screen.dialog('１日の勤務');
  await company.pointer.click(day.getByRole('button', { name: '＋ この日に勤務を追加' }));
  const editor = company.screen.dialog('勤務を編集');
  const early = station.patterns[0]!;
  await editor.getByLabel('勤務パターン').selectOption({ value: String(early.id) });
  await company.answerTo('company_command', () => company.pointer.click(editor.getByRole('button', { name: '確認して保存' })));
  await expect(editor).toHaveCount(0);
  await company.pointer.click(day.getByRole('button', { name: '閉じる' }).filter({ hasText: '閉じる' }));

  const after = await companySnapshot(face);
  expect(after.revision).toBe(seeded.revision + 1);
  expect(after.duties).toEqual([expect.objectContaining({ personId: person.staff.id, storeId: station.id, date })]);
  const label = after.duties[0]!.label;
  await expect(company.cell(name, date, '駅前店')).toContainText(label);
  await company.openView('職員別のシフト');
  await expect(company.cell(name, date, '全店舗')).toContainText(label);
});

test('store conditions edited on the company screen are saved into that store and raise the revision', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const seeded = await seedCompany(face, { peoplePerStore: 1 });
  const station = seeded.stores.find((s) => s.name === '駅前店')!;
  const role = station.roles[0]!;
  const pattern = station.patterns[0]!;

  const company = await new CompanyPage(page, face).open();
  await company.openView('店舗の条件');
  await page.getByRole('combobox', { name: '設定する店舗' }).selectOption({ label: '駅前店' });
  const needs = page.getByRole('region', { name: '必要な人数', exact: true });
  const cell = needs.getByRole('textbox', { name: `${role.name}・${pattern.name}`, exact: true });
  await cell.fill('3');
  // The card's save goes to the core as the company's "config" operation for that store.
  const saved = page.waitForResponse(
    (r) => r.url().endsWith('/invoke/company_command') && (r.request().postData() ?? '').includes('"save_needs"'),
  );
  await company.pointer.click(needs.getByRole('button', { name: '保存する' }));
  expect(((await (await saved).json()) as { ok: boolean }).ok).toBe(true);

  const after = await companySnapshot(face);
  expect(after.revision).toBe(seeded.revision + 1);
  const needsOf = (snap: CompanySnapshot, id: number) =>
    (snap.stores.find((s) => s.id === id)!.needs as { roleId: number; patternId: number; count: number }[]).filter(
      (n) => n.roleId === role.id && n.patternId === pattern.id,
    );
  expect(needsOf(after, station.id)).toEqual([expect.objectContaining({ count: 3 })]);
  // The other stores keep their own needs.
  const home = seeded.stores[0]!;
  expect(after.stores.find((s) => s.id === home.id)!.needs).toEqual(home.needs);
});
