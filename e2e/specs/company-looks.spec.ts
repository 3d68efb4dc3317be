// The company screens at the program's own size: how cells, section bars and cards lay out.

import { expect, test } from '../harness/fixtures';
import { companyOp, seedCompany } from '../harness/company-seed';
import { CompanyPage } from '../pages/company-page';
import { CompanyPeoplePage } from '../pages/company-people-page';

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

test('the person view keeps a store’s name whole in every duty', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const snap = await seedCompany(face, { peoplePerStore: 2, stores: ['喫茶ねむの木', '駅前店'], generate: true });
  const company = new CompanyPage(page, face);
  await company.open();
  await company.openView('職員別のシフト');
  const names = page.getByRole('table').getByText('喫茶ねむの木', { exact: true });
  await expect(names.first()).toBeVisible();
  expect(snap.duties.length).toBeGreaterThan(0);
  // A name on one line has all its characters on one line box.
  const lines = await names.evaluateAll((all) =>
    all.map((el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      return new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top))).size;
    }),
  );
  expect(lines.length).toBeGreaterThan(0);
  expect(new Set(lines)).toEqual(new Set([1]));
});

test('the store conditions stand in one column and scroll as one', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await seedCompany(face, { peoplePerStore: 1 });
  const company = new CompanyPage(page, face);
  await company.open();
  await company.openView('店舗の条件');
  const choice = page.getByRole('combobox', { name: '設定する店舗', exact: true });
  await expect(choice).toBeVisible();
  // The store choice and the conditions' own cards are in.
  await expect(page.locator('main section').nth(3)).toBeVisible();
  // Every card of the tab, the store choice's included, has one width.
  const widths = await page.locator('main section').evaluateAll((all) =>
    all.filter((s) => s.parentElement?.closest('section') === null).map((s) => Math.round(s.getBoundingClientRect().width)),
  );
  expect(widths.length).toBeGreaterThan(3);
  expect(new Set(widths).size).toBe(1);
  // One scroller only: no area inside another that scrolls too; and it fills the tab's whole
  // area, so that no band at its edges cuts the cards off.
  const scrollers = await page.locator('main').evaluate((main) => {
    const all = [main, ...Array.from(main.querySelectorAll('*'))];
    const edges = (el: Element) => {
      const box = el.getBoundingClientRect();
      return [box.left, box.top, box.right, box.bottom].map(Math.round);
    };
    return all
      .filter((el) => {
        const style = getComputedStyle(el);
        return /(auto|scroll)/.test(style.overflowY) && el.scrollHeight > el.clientHeight + 1;
      })
      .map((el) => ({ edges: edges(el), area: edges(main) }));
  });
  expect(scrollers).toHaveLength(1);
  expect(scrollers[0]!.edges).toEqual(scrollers[0]!.area);
});

test('each company tab opens at its top', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await seedCompany(face, { peoplePerStore: 8, generate: true });
  const company = new CompanyPage(page, face);
  await company.open();
  await company.openView('職員別のシフト');
  await expect(page.getByRole('heading', { level: 2 }).first()).toBeVisible();
  const main = page.locator('main');
  await main.evaluate((el) => (el.scrollTop = el.scrollHeight));
  await expect.poll(() => main.evaluate((el) => el.scrollTop)).toBeGreaterThan(100);
  // The store view is as tall: kept, the scroll would show its foot.
  await company.openView('店舗のシフト');
  await expect(page.getByRole('heading', { level: 2 }).first()).toBeVisible();
  await expect.poll(() => main.evaluate((el) => el.scrollTop)).toBe(0);
  await expect(page.getByRole('heading', { level: 2 }).first()).toBeInViewport();
});

test('the person editor keeps its fields inside the dialog, long names to choose from included', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  let snap = await seedCompany(face, { peoplePerStore: 1, stores: ['本店', '駅前店'] });
  // The copy choice lists every person with a home store: a long name makes that choice wide.
  snap = await companyOp(face, snap, 'bulk_people', {
    names: ['長い名前の職員さんの登録をここに入れておきますとこの欄の幅がとても広くなります'],
    storeId: snap.stores[0]!.id,
    templateId: null,
  });
  const people = new CompanyPeoplePage(page, face);
  await people.open();
  await people.openPeople();
  const editor = await people.editPerson(snap.people[0]!.staff.name);
  await expect(editor.getByRole('textbox').first()).toBeVisible();
  for (const fold of await editor.locator('details').all()) await fold.evaluate((el) => el.setAttribute('open', ''));
  const wide = await editor.evaluate((dialog) =>
    [dialog, ...Array.from(dialog.querySelectorAll('*'))]
      .filter((el) => /(auto|scroll)/.test(getComputedStyle(el).overflowX) && el.scrollWidth > el.clientWidth + 1)
      .map((el) => `${el.tagName} ${el.scrollWidth} > ${el.clientWidth}`),
  );
  expect(wide).toEqual([]);
  const box = (await editor.boundingBox())!;
  for (const field of await editor.locator('input, select').all()) {
    if (!(await field.isVisible())) continue;
    const own = (await field.boundingBox())!;
    expect(own.x + own.width).toBeLessThanOrEqual(box.x + box.width);
  }
});
