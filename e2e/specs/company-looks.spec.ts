// The company screens at the program's own size: how cells, section bars and cards lay out.

import { expect, test } from '../harness/fixtures';
import { companyOp, seedCompany } from '../harness/company-seed';
import { CompanyPage } from '../pages/company-page';

test('a locked early duty breaks its label between words only', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  let snap = await seedCompany(face, { peoplePerStore: 2, generate: true });
  const duty = snap.duties.find((d) => d.label === '早番')!;
  snap = await companyOp(face, snap, 'duty', { duty: { ...duty, locked: true, early: true } });
  const person = snap.people.find((p) => p.staff.id === duty.personId)!;
  const store = snap.stores.find((s) => s.id === duty.storeId)!;

  const company = await new CompanyPage(page, face).open();
  const label = company.cell(person.staff.name, duty.date, store.name).getByText('🔒 早番・早出', { exact: true });
  await expect(label).toBeVisible();
  // Each word's characters share one line box: a range over a word broken in two has two.
  const lines = await label.evaluate((el) => {
    const text = el.firstChild!;
    const content = text.textContent!;
    return ['早番', '早出'].map((word) => {
      const at = content.indexOf(word);
      const range = document.createRange();
      range.setStart(text, at);
      range.setEnd(text, at + word.length);
      return new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top))).size;
    });
  });
  expect(lines).toEqual([1, 1]);
});

test('the store conditions tab names its store choice once, and the choice keeps that name', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await seedCompany(face, { peoplePerStore: 1 });
  const company = await new CompanyPage(page, face).open();
  await company.openView('店舗の条件');
  await expect(page.getByRole('combobox', { name: '設定する店舗', exact: true })).toHaveValue(/\d+/);
  await expect(page.getByText('設定する店舗', { exact: true })).toHaveCount(1);
});

test('a store’s section bar keeps its name in sight while the month scrolls sideways', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await seedCompany(face, { peoplePerStore: 1, stores: ['本店', '駅前店'] });
  await new CompanyPage(page, face).open();
  const name = page.getByRole('table').getByText('駅前店', { exact: true });
  await expect(name).toBeVisible();
  const scroller = page.locator('div').filter({ has: page.getByRole('table') }).last();
  await scroller.evaluate((el) => (el.scrollLeft = 800));
  await expect.poll(() => scroller.evaluate((el) => el.scrollLeft)).toBeGreaterThan(400);
  // The name's text lies inside the scroller's visible box.
  const inside = await name.evaluate((el) => {
    let area = el.parentElement!;
    while (getComputedStyle(area).overflowX === 'visible') area = area.parentElement!;
    const box = area.getBoundingClientRect();
    const text = el.getBoundingClientRect();
    return text.left >= box.left && text.right <= box.right;
  });
  expect(inside).toBe(true);
});
