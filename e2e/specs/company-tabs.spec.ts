// Company mode: a tab switch after another window changed the company document reads the
// document again before the tab's store-level cards load, so they are never refused as stale.

import { expect, test } from '../harness/fixtures';
import { companyOp, seedCompany } from '../harness/company-seed';
import { CompanyPage } from '../pages/company-page';

// Each tab with a store-level load it starts at once and a card that shows once it is in.
const tabs = [
  { view: '店舗の条件', load: 'get_store', card: '必要な人数' },
  { view: '設定・控え', load: 'get_legal_settings', card: '人件費を守る' },
];

for (const { view, load, card } of tabs) {
  test(`a switch to ${view} after another window's change shows the store's cards, not a stale refusal`, async ({ nemorika, page }) => {
    const face = await nemorika.start();
    const seeded = await seedCompany(face, { peoplePerStore: 1 });
    const company = await new CompanyPage(page, face).open();

    // Another window confirms a person's conditions: the screen's revision is now old.
    const person = seeded.people[0];
    await companyOp(face, seeded, 'save_person', { person: { ...person, conditionsConfirmed: !person.conditionsConfirmed } });

    const loaded = page.waitForResponse(
      (r) => r.url().endsWith('/invoke/company_command') && (r.request().postData() ?? '').includes(`"${load}"`),
    );
    await company.openView(view);
    expect(((await (await loaded).json()) as { ok: boolean }).ok).toBe(true);
    await expect(page.getByRole('region', { name: card, exact: true })).toBeVisible();
    await expect(page.getByText('別の操作で内容が変わりました。画面を読み直してください')).toHaveCount(0);
  });
}
