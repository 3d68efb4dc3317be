// The help rules and the planning policy of a company of three stores: saved through their views
// and read back from the company document; unsaved rules hold the screen on their tab.

import { expect, test } from '../harness/fixtures';
import { companySnapshot, seedCompany } from '../harness/company-seed';
import { CompanyPlanningPage } from '../pages/company-planning-page';

type Policy = { enabled: boolean; people: { personId: number; grade: string; canClean: boolean; canClose: boolean; jinjerId: string }[] };
type Rules = {
  revision: number;
  defaultTravelMinutes: number;
  travel: { storeA: number; storeB: number; minutes: number }[];
  earlyPatterns: { storeId: number; patternId: number }[];
  planningPolicy: Policy;
  stores: { id: number; name: string; patterns: { id: number; name: string }[] }[];
};

test('travel minutes and an early pattern are saved through the help rules and read back from the document', async ({
  nemorika,
  page,
}) => {
  const face = await nemorika.start();
  const seeded = (await seedCompany(face, { peoplePerStore: 3 })) as unknown as Rules;
  const company = await new CompanyPlanningPage(page, face).open();
  await company.openHelpRules();

  await company.setDefaultTravel(25);
  await company.setPairTravel('北口店', '本店', 50);
  await expect(page.getByRole('row')).toHaveText(['北口店 ↔ 本店50分通常の時間に戻す']);
  const early = company.earlyBox('駅前店', /^早番（/);
  await company.pointer.click(early);
  await expect(company.footer).toContainText('ヘルプの条件に未保存の変更があります');
  await company.save('共通の条件を保存');
  await expect(company.screen.status().filter({ hasText: '条件を保存しました。' })).toBeVisible();
  await expect(company.footer).toContainText('勤務の変更は、このPCに保存します');
  await expect(early).toBeChecked();

  const after = (await companySnapshot(face)) as unknown as Rules;
  const id = (name: string) => after.stores.find((s) => s.name === name)!.id;
  const station = after.stores.find((s) => s.name === '駅前店')!;
  expect(after.revision).toBe(seeded.revision + 1);
  expect(after.defaultTravelMinutes).toBe(25);
  expect(after.travel).toEqual([{ storeA: id('北口店'), storeB: id('本店'), minutes: 50 }]);
  expect(after.earlyPatterns).toEqual([{ storeId: station.id, patternId: station.patterns.find((p) => p.name === '早番')!.id }]);
});

test('unsaved help rules hold the screen on their tab until they are put back', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await seedCompany(face, { peoplePerStore: 2 });
  const company = await new CompanyPlanningPage(page, face).open();
  await company.openHelpRules();

  await company.setDefaultTravel(40);
  await company.openView('本部の作成条件');
  await expect(company.screen.alert().first()).toHaveText(
    'ヘルプの条件に未保存の変更があります。保存するか「保存前の状態に戻す」を押してください。',
  );
  await expect(company.screen.heading('ヘルプ・全店舗共通の条件')).toBeVisible();

  await company.pointer.click(company.screen.button('保存前の状態に戻す'));
  await expect(company.screen.field('通常の移動時間（分）')).toHaveValue('30');
  await company.openPlanningPolicy();
});

test('the planning policy is saved with a grade and a jinjer number', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const seeded = (await seedCompany(face, { peoplePerStore: 2 })) as unknown as Rules & { people: { staff: { id: number; name: string } }[] };
  const someone = seeded.people[1]!.staff;
  const company = await new CompanyPlanningPage(page, face).open();
  await company.openPlanningPolicy();

  await company.pointer.click(company.screen.field('本部向けの追加条件を使う'));
  const row = company.row(someone.name);
  await row.grade.selectOption({ label: '中堅' });
  await row.jinjerId.fill('  E-0042 ');
  await expect(row.jinjerId).toHaveValue('E-0042');
  await company.save('条件を保存');
  await expect(company.screen.status().filter({ hasText: '本部の条件を保存しました。' })).toBeVisible();
  await expect(company.screen.button('条件を保存')).toBeDisabled();

  const after = (await companySnapshot(face)) as unknown as Rules;
  expect(after.revision).toBe(seeded.revision + 1);
  expect(after.planningPolicy.enabled).toBe(true);
  expect(after.planningPolicy.people).toEqual([
    { personId: someone.id, grade: 'middle', canClean: false, canClose: false, jinjerId: 'E-0042' },
  ]);
});
