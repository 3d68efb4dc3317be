// The two manual pages: their pictures are taken here of the real screens of a seeded café (see
// harness/manual-pictures.ts for how they are kept up to date), and the pages as the browser
// face serves them show every picture and fetch nothing from outside.

import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';

import type { Locator, Page } from '@playwright/test';

import { expect, test } from '../harness/fixtures';
import { Keyboard } from '../harness/input';
import { ManualPictures, manualFolder } from '../harness/manual-pictures';
import { makingTimeoutMs, type BrowserFace } from '../harness/program';
import { seedCompany } from '../harness/company-seed';
import { dateOf, finishSetup, saveStaff, shownMonth, type Pattern, type Role } from '../harness/seed';
import { CompanyPage } from '../pages/company-page';
import { RecordsPage } from '../pages/records-page';
import { RosterDialogs } from '../pages/roster-dialogs';
import { RosterPage } from '../pages/roster-page';
import { SettingsPage } from '../pages/settings-page';
import { SetupPage } from '../pages/setup-page';

const cafe = 'カフェ ひだまり';
const cafePeople = ['佐藤 花子', '鈴木 太郎', '高橋 美咲', '田中 健太', '伊藤 陽菜', '渡辺 翔', '山本 結衣', '中村 大輝'];

// Takes a dialog's picture (or the window's, with a popover over it), then closes the dialog with
// Escape and waits until it has gone, so that the next picture starts from a quiet screen.
function pictureThenClose(page: Page, pictures: ManualPictures) {
  const keyboard = new Keyboard(page);
  return async (name: string, dialog: Locator, part: Locator | 'window' = dialog) => {
    await pictures.take(name, part === 'window' ? undefined : part);
    await keyboard.escape();
    await expect(dialog).toBeHidden();
  };
}

// The café of the store manual: open every day but Tuesday, 9:00 to 22:00; eight people, the
// hall and the kitchen; a few wishes; last month made, so that "先月をもとに作る" has something.
async function seedCafe(face: BrowserFace): Promise<{ staffIds: number[] }> {
  const roles = (await face.invoke('list_roles')) as Role[];
  const patterns = (await face.invoke('list_patterns')) as Pattern[];
  const role = (name: string) => roles.find((r) => r.name === name)!.id;
  const pattern = (name: string) => patterns.find((p) => p.name === name)!.id;
  const store = (await face.invoke('get_store')) as Record<string, unknown>;
  await face.invoke('save_store', { store: { ...store, name: cafe, openWeekdays: 0b1111011, openFrom: 540, openTo: 1320 } });
  await finishSetup(face);
  const staffIds: number[] = [];
  for (const [i, name] of cafePeople.entries()) {
    staffIds.push(
      await saveStaff(face, {
        name,
        employment: i < 2 ? 'full_time' : 'part_time',
        hourlyWage: i < 2 ? null : 1150,
        monthlyWage: i < 2 ? 260000 : null,
        desiredDays: i < 2 ? 21 : 12,
        roleIds: i % 3 === 1 ? [role('キッチン')] : i === 0 ? [role('店長'), role('ホール')] : [role('ホール')],
      }),
    );
  }
  await face.invoke('save_needs', {
    dayKind: 'normal',
    cells: [
      { roleId: role('ホール'), patternId: pattern('早番'), count: 1 },
      { roleId: role('ホール'), patternId: pattern('遅番'), count: 2 },
      { roleId: role('キッチン'), patternId: pattern('早番'), count: 1 },
    ],
  });
  const wish = (staffId: number, day: number, kind: string) =>
    face.invoke('set_wish', { wish: { staffId, date: dateOf(day), kind, fromMin: null, toMin: null } });
  await wish(staffIds[2]!, 6, 'must_rest');
  await wish(staffIds[4]!, 9, 'prefer_rest');
  await wish(staffIds[5]!, 14, 'must_rest');
  const { year, month } = shownMonth();
  const last = month === 1 ? { year: year - 1, month: 12 } : { year, month: month - 1 };
  await face.invoke('make_shift', last);
  return { staffIds };
}

test('the store manual: pictures of the screens it walks through', async ({ nemorika, page }, testInfo) => {
  test.setTimeout(4 * 60_000);
  const face = await nemorika.start();
  const pictures = new ManualPictures(page, testInfo, 'index.html');
  const takeAndClose = pictureThenClose(page, pictures);

  // A new store starts with the set-up.
  const setup = await new SetupPage(page, face).open();
  await setup.nameStore(cafe);
  await pictures.take('setup', page.getByRole('dialog').or(page.locator('main')).first());

  const { staffIds } = await seedCafe(face);
  // The same address again: a reload, or the page would stay where it was.
  const roster = await new RosterDialogs(page, face).reload();
  await expect(page.getByText('のシフトはまだ作っていません')).toBeVisible();

  // Wishes first, then the month is made.
  const wishes = await roster.openWishes();
  await takeAndClose('wishes', wishes);

  const make = await roster.makeRoster();
  await expect(make).toContainText('のシフトができました', { timeout: makingTimeoutMs });
  await takeAndClose('make-done', make);
  await pictures.take('roster');

  const grid = new RosterPage(page, face);
  const popover = await grid.openCell(staffIds[3]!, 3);
  await takeAndClose('cell', popover, 'window');

  const concerns = await roster.openConcerns();
  await takeAndClose('concerns', concerns);

  // Made again: the month before this making can be put back.
  await roster.makeRosterAndClose();
  const backups = await roster.openBackups();
  await expect(backups.getByRole('button', { name: 'これに戻す' }).first()).toBeVisible();
  await takeAndClose('before-make', backups);

  await roster.pointer.click(roster.toolbarButton('先月をもとに作る'));
  const carry = roster.dialog('先月をもとに作る');
  await expect(carry).toContainText('今月へ移せそう');
  await takeAndClose('carry', carry);

  const save = await roster.openSavePrint();
  await takeAndClose('save-print', save);

  // The staff list and one person's form.
  await roster.pointer.click(page.getByRole('tab', { name: 'スタッフ' }));
  await expect(page.getByRole('row').filter({ hasText: '高橋 美咲さん' })).toBeVisible();
  await pictures.take('staff');
  await roster.pointer.click(page.getByRole('row').filter({ hasText: '高橋 美咲さん' }));
  const form = page.getByRole('dialog', { name: 'スタッフの情報を直す' });
  await takeAndClose('staff-form', form);

  await roster.pointer.click(page.getByRole('tab', { name: 'シフトの条件' }));
  await expect(page.getByText('勤務パターン', { exact: true }).first()).toBeVisible();
  await pictures.take('conditions');

  // Records: one day that went otherwise, and the labour-law check.
  const records = new RecordsPage(page, face);
  await records.answerTo('legal_report', () => records.openTab('勤務の記録'));
  await expect(page.getByText('予定どおりだった日は、なにもしなくて大丈夫です。')).toBeVisible();
  await pictures.take('records');
  const someone = page.locator('[aria-label^="田中 健太 "]').filter({ hasText: /\d/ }).first();
  await records.pointer.click(someone);
  const actual = records.screen.dialog('実際の勤務時間を直す');
  await takeAndClose('actual', actual);
  await records.pointer.click(page.getByRole('button', { name: /働き方を確かめる/ }));
  const legal = records.screen.dialog(/^働き方について気づいたこと/);
  await expect(legal).toBeVisible();
  await pictures.take('legal', legal);
  await records.keyboard.escape();

  const settings = new SettingsPage(page, face);
  await settings.answerTo('get_legal_settings', () => settings.openTab('設定'));
  await expect(settings.card('人件費を守る')).toBeVisible();
  await pictures.take('settings');
  await settings.card('データを守る').scrollIntoViewIfNeeded();
  await pictures.take('backup', settings.card('データを守る'));
  await pictures.close();
});

test('the company manual: pictures of the screens it walks through', async ({ nemorika, page }, testInfo) => {
  test.setTimeout(4 * 60_000);
  const face = await nemorika.start();
  const pictures = new ManualPictures(page, testInfo, 'upgrade-1.3.html');
  const takeAndClose = pictureThenClose(page, pictures);

  // The card that starts company mode, and what it says before it starts.
  await finishSetup(face);
  const settings = new SettingsPage(page, face);
  await settings.openSettings();
  const card = settings.card('複数店舗・ヘルプをまとめて管理');
  await card.scrollIntoViewIfNeeded();
  await settings.pointer.click(card.getByRole('button', { name: 'まとめて管理する' }));
  const start = settings.screen.dialog('複数店舗の管理を開始');
  await pictures.take('company-start', start);
  await settings.keyboard.escape();

  await seedCompany(face, { stores: ['本店', '駅前店'], peoplePerStore: 6, generate: true });
  const company = await new CompanyPage(page, face).reload();
  await expect(company.screen.heading('複数店舗を見渡す')).toBeVisible();
  await pictures.take('company-stores');
  await company.pointer.click(page.getByRole('button', { name: /の勤務$/ }).filter({ hasText: /\S/ }).first());
  const day = company.screen.dialog('１日の勤務');
  await expect(day.getByText('この日の全店舗の勤務')).toBeVisible();
  await takeAndClose('company-day', day);

  await company.answerTo('company_command', () => company.openView('職員'));
  await expect(company.screen.heading('職員を共通で管理')).toBeVisible();
  await pictures.take('company-people');
  await company.pointer.click(page.getByRole('button', { name: /の条件を編集$/ }).first());
  const editor = company.screen.dialog('職員の条件');
  await takeAndClose('company-person', editor);

  await company.openView('ヘルプの条件');
  await expect(company.screen.heading('ヘルプ・全店舗共通の条件')).toBeVisible();
  await pictures.take('company-help');

  await company.openView('確認事項');
  await expect(company.screen.heading('不足・勤務条件を確認')).toBeVisible();
  await pictures.take('company-issues');

  await company.openView('実績・人件費');
  await expect(company.screen.heading('勤務の記録・人件費')).toBeVisible();
  await pictures.take('company-records');

  await company.openView('店舗のシフト');
  await company.pointer.click(company.screen.button('紙に出す・PDF'));
  const print = company.screen.dialog(/^紙に出す$/);
  await expect(print.getByText(/ページ・A4横/)).toBeVisible();
  await pictures.take('company-print', print);
  await pictures.close();
});

// Every picture a page shows lies beside it, every picture beside them is shown, and the pages
// as the browser face serves them show them all and reach for nothing outside the program.
test('the manual pages show their pictures, served from the program', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  const files = (await readdir(manualFolder)).filter((name) => name.endsWith('.webp'));
  const shown = new Set<string>();
  for (const name of ['index.html', 'upgrade-1.3.html']) {
    const html = await readFile(path.join(manualFolder, name), 'utf8');
    for (const match of html.matchAll(/<img src="([^"]+)"/g)) shown.add(match[1]!);
    expect(html, `${name} reaches outside`).not.toMatch(/(?:src|href)="(?:https?:)?\/\//);

    await page.goto(`${face.origin}/manual/${name}`);
    const images = page.locator('img');
    await expect(images.first()).toBeVisible();
    const broken = await images.evaluateAll((all) =>
      (all as HTMLImageElement[]).filter((img) => !img.complete || img.naturalWidth === 0).map((img) => img.getAttribute('src')),
    );
    expect(broken, `${name}: pictures that did not load`).toEqual([]);
    await page.screenshot({ path: testInfo.outputPath(`${name}.png`), fullPage: true });
  }
  expect([...shown].sort()).toEqual(files.sort());
  const response = await page.request.get(`${face.origin}/manual/${files[0]}`);
  expect(response.headers()['content-type']).toBe('image/webp');
});
