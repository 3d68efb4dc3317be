// The settings screen: the cost PIN, the labour-law settings, backups, and the update run of
// the start against a local update server.

import { execFile } from 'node:child_process';

import { expect, test } from '../harness/fixtures';
import type { DataFolder } from '../harness/program';
import { UpdateServer } from '../harness/update-server';
import { ConditionsPage } from '../pages/conditions-page';
import { ShellPage } from '../pages/shell-page';
import { SettingsPage } from '../pages/settings-page';
import { finishSetup, seedShop } from '../harness/seed';

test('a PIN of two characters is refused and one of four is saved', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await finishSetup(face);
  const settings = await new SettingsPage(page, face).openSettings();
  const card = settings.card('人件費を守る');

  await settings.setPin('12');
  await expect(card.getByRole('alert')).toHaveText('暗証番号は4文字以上にしてください');
  expect(await face.invoke('get_store')).toMatchObject({ costLocked: false });

  await settings.answerTo('get_store', () => settings.setPin(' 1234'));
  await expect(card.getByText('🔒 人件費を守るようにしました')).toBeVisible();
  expect(await face.invoke('get_store')).toMatchObject({ costLocked: true });
  expect(await face.invoke('check_pin', { pin: '1234' })).toBe(true);
});

test('a labour-law setting is saved and read back after a reload', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await finishSetup(face);
  const settings = await new SettingsPage(page, face).openSettings();
  const card = settings.card('働き方の決まりごと');

  await card.getByLabel('1週間にとるお休み').fill('２');
  const { answer } = await settings.answerTo('save_legal_settings', () =>
    settings.pointer.click(card.getByRole('button', { name: '保存する' })),
  );
  expect(answer.ok).toBe(true);
  await expect(card.getByText('決まりごとを保存しました')).toBeVisible();
  expect(await face.invoke('get_legal_settings')).toMatchObject({ holidayPerWeek: 2 });

  await settings.reload();
  await settings.answerTo('get_legal_settings', () => settings.openTab('設定'));
  await expect(settings.card('働き方の決まりごと').getByLabel('1週間にとるお休み')).toHaveValue('2');
});

test('a backup is made through the page’s file dialog, and a text file is refused on restore', async ({ data, nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  await finishSetup(face);
  const settings = await new SettingsPage(page, face).openSettings();
  const card = settings.card('データを守る');

  await settings.pointer.click(card.getByRole('button', { name: 'データを保存する' }));
  await settings.answerTo('make_backup', () => settings.choosePath(data.resolve('控え.nmrbk')));
  await expect(card.getByText('データを保存しました（控え.nmrbk）')).toBeVisible();
  expect(await data.exists('控え.nmrbk')).toBe(true);
  expect(await face.invoke('check_backup', { path: data.resolve('控え.nmrbk') })).toMatchObject({ kind: 'ok' });

  await data.write('メモ.nmrbk', 'これはメモです。データではありません。\n');
  await settings.pointer.click(card.getByRole('button', { name: 'データを元に戻す' }));
  await settings.answerTo('check_backup', () => settings.choosePath(data.resolve('メモ.nmrbk')));
  await expect(card.getByRole('alert')).toHaveText('このファイルは、ネモリカで保存したデータではないようです。');
  await expect(settings.screen.dialog('本当に元に戻しますか')).toHaveCount(0);
  await testInfo.attach('settings', { path: await settings.screen.screenshot(testInfo, 'settings'), contentType: 'image/png' });
});

// Another copy of the first store, changed on its own by `sql`; its journal stays because the
// change is never folded into that copy's file. It is then brought beside the first store's file.
async function bringJournalFromCopy(data: DataFolder, sql: string): Promise<void> {
  await data.write('copy/shift.db', await data.read('shift.db'));
  await new Promise<void>((resolve, reject) =>
    execFile('sqlite3', [data.resolve('copy/shift.db'), '.dbconfig no_ckpt_on_close on', sql], (error) => (error ? reject(error) : resolve())),
  );
  await data.write('shift.db-wal', await data.read('copy/shift.db-wal'));
}

test('a journal from another copy of the store is announced, and the rows it replaced come back from the automatic copy', async ({ data, nemorika, page }, testInfo) => {
  let face = await nemorika.start();
  await finishSetup(face);
  await nemorika.stop();
  await data.sql('shift.db', "INSERT INTO staff (name) VALUES ('自店の山田')");

  await bringJournalFromCopy(data, "UPDATE staff SET name = '写しの佐藤'");

  face = await nemorika.start();
  const settings = await new SettingsPage(page, face).openSettings();
  const notice = settings.screen.text('前回の終了時に書き込みの途中だった変更を取り込み、取り込む前のデータを「設定」の「自動で保存したデータ」に残しました。');
  await expect(notice).toBeVisible();
  expect(await face.invoke('list_staff', { includeRetired: true })).toMatchObject([{ name: '写しの佐藤' }]);
  await settings.pointer.click(page.getByRole('status').getByRole('button', { name: '閉じる' }));
  await expect(notice).toHaveCount(0);

  const card = settings.card('データを守る');
  const copy = card.getByRole('listitem').filter({ hasText: '（変更を取り込む直前）' });
  await settings.answerTo('check_backup', () => settings.pointer.click(copy.getByRole('button', { name: 'この日に戻す' })));
  const confirm = settings.screen.dialog('本当に元に戻しますか');
  await settings.answerTo('restore_backup', () => settings.pointer.click(confirm.getByRole('button', { name: '元に戻す' })));
  expect(await face.invoke('list_staff', { includeRetired: true })).toMatchObject([{ name: '自店の山田' }]);

  // The sentence is there to be read, and only then does the page start afresh on what came back.
  const reloaded = page.waitForEvent('load');
  await expect(card.getByText('保存したデータに戻しました。画面を読み込み直します。')).toBeVisible();
  await testInfo.attach('restored', { path: await settings.screen.screenshot(testInfo, 'restored'), contentType: 'image/png' });
  await reloaded;
  await expect(settings.screen.tab('シフト表')).toHaveAttribute('aria-selected', 'true');
});

test('with another store in use, the notice of the first store’s journal names that store and stays clear of the toast', async ({ data, nemorika, page }, testInfo) => {
  let face = await nemorika.start();
  await finishSetup(face);
  const store = (await face.invoke('get_store')) as Record<string, unknown>;
  await face.invoke('save_store', { store: { ...store, name: '本店' } });
  await face.invoke('create_store_profile', { name: '二号店' });
  await face.invoke('switch_store_profile', { id: 2 });
  await face.invoke('set_setup_step', { step: 9 });
  await nemorika.stop();

  await bringJournalFromCopy(data, "INSERT INTO staff (name) VALUES ('写しの佐藤')");

  face = await nemorika.start();
  const conditions = await new ConditionsPage(page, face).open();
  const notice = page.getByRole('status').filter({ hasText: '前回の終了時に' });
  await expect(notice).toHaveText(/店舗「本店」に切り替えたときの「設定」の「自動で保存したデータ」に残しました。/);

  await conditions.addPattern();
  await expect(conditions.toast).toBeVisible();
  const [toast, kept] = [await conditions.toast.boundingBox(), await notice.boundingBox()];
  expect(toast && kept).toBeTruthy();
  // The toast floats wholly below the notice.
  expect(toast!.y).toBeGreaterThanOrEqual(kept!.y + kept!.height);
  await testInfo.attach('notice and toast', { path: await conditions.screen.screenshot(testInfo, 'notice-and-toast'), contentType: 'image/png' });
});

test.describe('the update run at start, against a local update server', () => {
  let server: UpdateServer;

  test.beforeEach(async () => {
    server = await UpdateServer.start('9.9.9');
  });

  test.afterEach(async () => {
    await server.stop();
  });

  test('a key pressed within the waiting time turns the installation into an offer', async ({ nemorika, page }, testInfo) => {
    const face = await nemorika.start(server.settings());
    await finishSetup(face);
    const installs: string[] = [];
    page.on('request', (request) => {
      if (request.url().endsWith('/invoke/apply_update')) installs.push(request.url());
    });
    const shell = await new ShellPage(page, face).open();
    await shell.keyboard.press('Shift');

    await expect(shell.updateBanner).toContainText('新しい版があります（9.9.9）。', { timeout: 20_000 });
    expect(installs).toEqual([]);
    expect(server.requests).toContain('/nemorika/u1/latest.json');
    await testInfo.attach('banner', { path: await shell.screen.screenshot(testInfo, 'banner'), contentType: 'image/png' });

    // The banner leads to the card, which knows why this copy cannot be replaced.
    await shell.pointer.click(shell.updateBanner.getByRole('button', { name: 'ソフトを新しくする' }));
    const card = page.getByRole('region', { name: 'ソフトを新しくする', exact: true }).last();
    await expect(card).toContainText('新しい版があります（9.9.9）。');
    await expect(card.getByRole('button', { name: 'いまのうちに新しくする' })).toBeDisabled();
    expect(installs).toEqual([]);
  });

  test('without a key press the version found is installed at once behind the overlay', async ({ nemorika, page }, testInfo) => {
    const face = await nemorika.start(server.settings());
    await finishSetup(face);
    // The installation's answer waits until the overlay has been seen.
    let release: () => void = () => undefined;
    const seen = new Promise<void>((resolve) => (release = resolve));
    let answered: (answer: unknown) => void = () => undefined;
    const installation = new Promise<unknown>((resolve) => (answered = resolve));
    await page.route('**/invoke/apply_update', async (route) => {
      await seen;
      const response = await route.fetch();
      const body = await response.text();
      await route.fulfill({ response, body });
      answered(JSON.parse(body));
    });
    const shell = await new ShellPage(page, face).open();

    await expect(shell.updateOverlay).toBeVisible({ timeout: 20_000 });
    await expect(shell.updateOverlay).toContainText('そのままお待ちください。終わると自動で開き直します。');
    await testInfo.attach('overlay', { path: await shell.screen.screenshot(testInfo, 'overlay'), contentType: 'image/png' });
    release();
    // A build tree is never replaced: the installation is refused and offered in the banner.
    expect(await installation).toEqual({ ok: true, value: 'not_installed' });
    await expect(shell.updateOverlay).toHaveCount(0);
    await expect(shell.updateBanner).toContainText('新しい版があります（9.9.9）。');
  });
});

test('the labour-law fields stand in one column, whatever the length of their labels', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await seedShop(face, 1);
  const settings = new SettingsPage(page, face);
  await settings.open();
  await settings.openSettings();
  // The agreement's details bring the indented fields in.
  const agreement = page.getByRole('checkbox', { name: '時間外の勤務についての届出（36協定）を出している' });
  await agreement.check();
  const long = page.getByRole('textbox', { name: '時間外（ひと月の割増が変わる時間を超えたぶん）', exact: true });
  await expect(long).toBeVisible();
  const card = page.getByRole('region', { name: '働き方の決まりごと' });
  const lefts = new Set<number>();
  for (const field of await card.getByRole('textbox').all()) {
    if (await field.isVisible()) lefts.add(Math.round((await field.boundingBox())!.x));
  }
  expect(lefts.size).toBe(1);
});
