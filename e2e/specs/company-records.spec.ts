// Company records: an actual day recorded through the editor shows as recorded work; the labour
// costs of a store with a PIN open only with that PIN; a wage saved through the wage editor.

import { expect, test } from '../harness/fixtures';
import { companyOp, companySnapshot, seedCompany } from '../harness/company-seed';
import type { BrowserFace } from '../harness/program';
import { dateOf, shownMonth } from '../harness/seed';
import { CompanyRecordsPage } from '../pages/company-records-page';

type WorkDay = { personId: number; date: string; recorded: boolean; blocks: { storeId: number; fromMin: number; toMin: number }[] };

async function workReport(face: BrowserFace): Promise<{ days: WorkDay[] }> {
  const { year, month } = shownMonth();
  return (await face.invoke('company_command', { op: 'work_report', year, month, payload: { basis: 'actual' } })) as { days: WorkDay[] };
}

test('an actual day entered through the editor is stored and shows as recorded work in the grid', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const seeded = await seedCompany(face, { stores: ['本店', '駅前店'], peoplePerStore: 3 });
  const person = seeded.people[0]!;
  const name = person.staff.name;
  const date = dateOf(3);

  const records = new CompanyRecordsPage(page, face);
  await records.open();
  await records.openRecords();
  await expect(records.recordCell(name, date)).toHaveText('＋');

  await records.openDay(name, date);
  await expect(records.dayEditor.getByText('この日は全店舗で勤務なしとして記録します。')).toBeVisible();
  await records.pointer.click(records.dayEditor.getByRole('button', { name: '勤務を追加' }));
  await records.dayField(1, 'の終了').fill('翌1:30');
  await records.dayField(1, 'の休憩').fill('0');
  await expect(records.dayField(1, 'の休憩開始')).toBeDisabled();
  await records.saveDay();

  await expect(records.recordCell(name, date)).toHaveText('本店9:00–翌1:30休憩0分実績入力済み');
  await expect(page.getByText(/実績入力済み：1日分/)).toBeVisible();
  const stored = (await workReport(face)).days.find((d) => d.personId === person.staff.id && d.date === date)!;
  expect(stored.recorded).toBe(true);
  expect(stored.blocks).toEqual([expect.objectContaining({ storeId: person.homeStoreId, fromMin: 540, toMin: 1530 })]);
});

test('a store\'s cost PIN guards the amounts: a wrong PIN is refused in the panel, the right one shows the totals, and a wage is saved', async ({
  nemorika,
  page,
}) => {
  const face = await nemorika.start();
  let snap = await seedCompany(face, { stores: ['本店', '駅前店'], peoplePerStore: 3, generate: true });
  const station = snap.stores.find((s) => s.name === '駅前店')!;
  await companyOp(face, snap, 'config', { storeId: station.id, method: 'set_cost_lock', args: { on: true, pin: '4321' } });
  snap = await companySnapshot(face);
  const person = snap.people.find((p) => p.homeStoreId === station.id)!;

  const records = new CompanyRecordsPage(page, face);
  await records.open();
  await records.openRecords();
  await expect(records.costButton).toHaveText('🔒 人件費を見る');

  await records.openCosts({ 駅前店: '0000' });
  await expect(records.costPanel.getByRole('alert')).toHaveText('駅前店の暗証番号を確認してください');
  await records.closeCosts();

  await records.openCosts({ 駅前店: '4321' });
  await expect(records.costPanel.getByText('全店舗合計', { exact: true })).toBeVisible();
  await expect(records.costPanel.getByText('選択した店舗の合計', { exact: true })).toBeVisible();
  await expect(records.costPanel.getByRole('alert')).toHaveCount(0);

  await records.costTab('金額の設定');
  await records.saveWages(person.staff.name, { '時給（円）': '1250', '１日あたりの交通費（円）': '0' });
  const row = records.costPanel.getByRole('row').filter({ hasText: person.staff.name });
  await expect(row).toContainText('1,250円');
  const saved = (await companySnapshot(face)).people.find((p) => p.staff.id === person.staff.id)!;
  expect(saved.staff).toMatchObject({ hourlyWage: 1250, monthlyWage: null, commuteFee: 0 });
});
