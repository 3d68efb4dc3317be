// Company print, jinjer export and the store cost card: what leaves the program is a real file,
// and what the card saves is in the company document.

import { readFile } from 'node:fs/promises';

import { expect, test } from '../harness/fixtures';
import { companyOp, companySnapshot, seedCompany } from '../harness/company-seed';
import { isoDate, shownMonth } from '../harness/seed';
import { CompanyOutputPage } from '../pages/company-output-page';

const { year, month } = shownMonth();
const daysOfMonth = new Date(year, month, 0).getDate();

// A jinjer monthly template as the service hands it out: Shift_JIS, a header row with the
// employee ID and name columns and one column per date, no employee rows yet.
function jinjerTemplate(): Uint8Array {
  const sjis = (bytes: number[]) => Buffer.from(bytes);
  const idHead = sjis([0x8f, 0x5d, 0x8b, 0xc6, 0x88, 0xf5, 0x49, 0x44]); // 従業員ID
  const nameHead = sjis([0x8e, 0x81, 0x96, 0xbc]); // 氏名
  const dates = Array.from({ length: daysOfMonth }, (_, i) => `${year}/${month}/${i + 1}`).join(',');
  return Buffer.concat([idHead, Buffer.from(','), nameHead, Buffer.from(`,${dates}\r\n`)]);
}

// The cells of one CSV row: commas split, double quotes enclose, doubled quotes stand for one.
function csvCells(row: string): string[] {
  const cells: string[] = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < row.length; i++) {
    const c = row[i]!;
    if (quoted && c === '"' && row[i + 1] === '"') {
      cell += '"';
      i++;
    } else if (c === '"') {
      quoted = !quoted;
    } else if (c === ',' && !quoted) {
      cells.push(cell);
      cell = '';
    } else {
      cell += c;
    }
  }
  cells.push(cell);
  return cells;
}

test('the print dialog previews the pages and saves them as one PDF through the in-page save dialog', async ({
  data,
  nemorika,
  page,
}) => {
  const face = await nemorika.start();
  await seedCompany(face, { peoplePerStore: 3, generate: true });
  const company = await new CompanyOutputPage(page, face).open();

  const dialog = await company.openPrint();
  await expect(dialog.getByText(/^\d+ページ・A4横$/)).not.toHaveText('0ページ・A4横');
  await dialog.getByLabel('表の種類').selectOption('overview');
  await expect(dialog.locator('svg').first()).toBeVisible();
  await company.pointer.click(dialog.getByRole('button', { name: 'PDFを保存' }));
  const file = data.resolve('複数店舗.pdf');
  await company.answerTo('company_export', () => company.saveAs(`ネモリカ_${year}年${month}月_複数店舗.pdf`, file));
  await expect(dialog.getByRole('status')).toHaveText('PDFを保存しました。');
  const bytes = await readFile(file);
  expect(bytes.subarray(0, 5).toString('latin1')).toBe('%PDF-');
});

test('the jinjer export fills a Shift_JIS template chosen in the page and writes a new CSV', async ({ data, nemorika, page }) => {
  const face = await nemorika.start();
  let snap = await seedCompany(face, { peoplePerStore: 3, generate: true });
  const policy = snap.planningPolicy as Record<string, unknown>;
  const profiles = snap.people.map((p) => ({
    personId: p.staff.id,
    grade: 'unspecified',
    canClean: false,
    canClose: false,
    jinjerId: `E${p.staff.id}`,
  }));
  snap = await companyOp(face, snap, 'planning_policy', { policy: { ...policy, people: profiles } });
  const template = data.resolve('jinjer-template.csv');
  await data.write('jinjer-template.csv', jinjerTemplate());

  const company = await new CompanyOutputPage(page, face).open();
  const dialog = await company.openJinjer();
  await expect(dialog.getByText('未選択')).toBeVisible();
  await expect(dialog.getByRole('button', { name: 'CSVを保存' })).toBeDisabled();
  await company.pointer.click(dialog.getByRole('button', { name: 'ジンジャーのテンプレートを選ぶ' }));
  await company.openFile(template);
  await expect(dialog.getByText(template)).toBeVisible();
  await company.pointer.click(dialog.getByRole('button', { name: 'CSVを保存' }));
  const out = data.resolve('本店.csv');
  await company.answerTo('company_jinjer_csv', () => company.saveAs(`ジンジャー_${year}年${month}月_本店.csv`, out));
  await expect(dialog.getByRole('status')).toHaveText(
    'ジンジャー用CSVを保存しました。ジンジャーの取込画面で内容を確認して登録してください。',
  );

  const text = new TextDecoder('shift_jis', { fatal: true }).decode(await readFile(out));
  const rows = text.split('\r\n').filter((row) => row !== '').map(csvCells);
  const dateHeads = Array.from({ length: daysOfMonth }, (_, i) => `${year}/${month}/${i + 1}`);
  expect(rows[0]).toEqual(['従業員ID', '氏名', ...dateHeads]);
  const store = snap.stores.find((s) => s.name === '本店')!;
  const prefix = isoDate(year, month, 1).slice(0, 8);
  const duties = snap.duties.filter((d) => d.storeId === store.id && d.date.startsWith(prefix));
  const listed = snap.people.filter(
    (p) => p.memberships.some((m) => m.storeId === store.id) || duties.some((d) => d.personId === p.staff.id),
  );
  expect(rows.slice(1).map((row) => [row[0], row[1]])).toEqual(listed.map((p) => [`E${p.staff.id}`, p.staff.name]));
  // Every day of a worker: his duty at the store as its start and end (and break), an empty cell
  // when he works only elsewhere that day, "休み" when he does not work at all.
  const worker = duties[0]!.personId;
  const row = rows.find((r) => r[0] === `E${worker}`)!;
  for (let day = 1; day <= daysOfMonth; day++) {
    const date = isoDate(year, month, day);
    const that = snap.duties.filter((d) => d.personId === worker && d.date === date);
    const cell = row[1 + day];
    if (that.some((d) => d.storeId === store.id)) expect(cell).toMatch(/^\d{1,2}:\d{2},\d{1,2}:\d{2}(,\d{1,2}:\d{2},\d{1,2}:\d{2})?$/);
    else expect(cell).toBe(that.length > 0 ? '' : '休み');
  }
});

test('the settings tab locks a store\'s costs with a PIN and saves its night hours in the company document', async ({
  nemorika,
  page,
}) => {
  const face = await nemorika.start();
  await seedCompany(face, { peoplePerStore: 2 });
  const company = await new CompanyOutputPage(page, face).open();
  const card = await company.openBranchSettings('駅前店');

  await card.getByLabel('新しい人件費の暗証番号').fill('123');
  await expect(card.getByRole('button', { name: 'この暗証番号にする' })).toBeDisabled();
  await card.getByLabel('新しい人件費の暗証番号').fill('1234');
  await company.answerTo('company_command', () => company.pointer.click(card.getByRole('button', { name: 'この暗証番号にする' })));
  await expect(card.getByText('暗証番号を設定しました。')).toBeVisible();
  await expect(card.getByText('🔒 暗証番号を設定済み')).toBeVisible();
  const locked = await companySnapshot(face);
  expect(locked.stores.map((s) => [s.name, (s as unknown as { store: { costLocked: boolean } }).store.costLocked])).toEqual([
    ['本店', false],
    ['駅前店', true],
    ['北口店', false],
  ]);

  await card.getByLabel('夜の勤務の開始').fill('23:00');
  await card.getByLabel('夜の勤務の終了').fill('6:00');
  await company.pointer.click(card.getByRole('button', { name: '時間帯を保存' }));
  await expect(card.getByText('夜の時間帯を保存しました。')).toBeVisible();
  await expect(card.getByLabel('夜の勤務の終了')).toHaveValue('翌6:00');
  const after = await companySnapshot(face);
  const storeId = after.stores.find((s) => s.name === '駅前店')!.id;
  const reply = (await face.invoke('company_command', {
    op: 'config',
    year,
    month,
    payload: { storeId, method: 'get_legal_settings', args: {} },
    revision: after.revision,
  })) as { value: { nightFromMin: number; nightToMin: number } };
  expect([reply.value.nightFromMin, reply.value.nightToMin]).toEqual([1380, 1800]);
});
