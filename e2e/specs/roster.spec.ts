// The roster grid driven as the manager does: editing cells in place through the popover, undo,
// own times, must-rest days, replacing a person, moving across the year end, and the count rows
// against the core's own day summary.

import type { Request, Route } from '@playwright/test';

import { expect, test } from '../harness/fixtures';
import type { BrowserFace } from '../harness/program';
import { RosterPage } from '../pages/roster-page';
import { isoDate, listStaff, patternDuty, saveStaff, seedShop, shownMonth, type Assignment } from '../harness/seed';

const { year, month } = shownMonth();

// Day indices of the shown month that are not Sundays (the seeded shop closes on Sundays).
const openDays = Array.from({ length: new Date(year, month, 0).getDate() }, (_, d) => d).filter(
  (d) => new Date(year, month - 1, d + 1).getDay() !== 0,
);
const dayA = openDays[1]!;
const dayB = openDays[2]!;
const dateOf = (d: number) => isoDate(year, month, d + 1);

async function stored(face: BrowserFace): Promise<Assignment[]> {
  return (await face.invoke('list_assignments', { year, month })) as Assignment[];
}

function countWrites(roster: RosterPage): () => number {
  let writes = 0;
  roster.page.on('request', (request: Request) => {
    if (/\/invoke\/(set|clear)_assignment$/.test(request.url())) writes += 1;
  });
  return () => writes;
}

test('a cell set to rest comes back with undo, and the toolbar turns back', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedShop(face, 3);
  const [sato] = shop.staffIds as [number];
  await face.invoke('set_assignment', { assignment: patternDuty(sato, dateOf(dayA), shop.pattern('早番').id) });
  const roster = await new RosterPage(page, face).open();

  await expect(roster.cell(sato, dayA)).toHaveText('早');
  await expect(roster.screen.button('↩ 作る前に戻す')).toBeVisible();
  await roster.makeRest(sato, dayA);
  await expect(roster.cell(sato, dayA)).toHaveText('休');
  await expect(roster.screen.button('↩ 元に戻す')).toBeVisible();

  await roster.answerTo('set_assignment', () => roster.undo());
  await expect(roster.cell(sato, dayA)).toHaveText('早');
  await expect(roster.screen.status()).toHaveText('元に戻しました');
  await expect(roster.screen.button('↩ 作る前に戻す')).toBeVisible();
  expect((await stored(face)).map((a) => [a.staffId, a.date, a.kind])).toEqual([[sato, dateOf(dayA), 'pattern']]);
});

test('two edits made within 100 ms are both there after a reload', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedShop(face, 3);
  const [sato, suzuki] = shop.staffIds as [number, number];
  const roster = await new RosterPage(page, face).open();

  // Both picks from inside the page, a few milliseconds apart: the second starts long before the
  // first write is answered.
  await page.evaluate(
    async ([a, b]) => {
      const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
      const click = (selector: string) => document.querySelector<HTMLElement>(selector)!.click();
      const pick = (name: RegExp) =>
        [...document.querySelectorAll<HTMLButtonElement>('[role="dialog"] button')].find((button) => name.test(button.textContent ?? ''))!.click();
      click(`[data-cell="${a}"]`);
      await settle();
      pick(/^休みにする$/);
      click(`[data-cell="${b}"]`);
      await settle();
      pick(/^遅番/);
    },
    [`${sato}-${dayA}`, `${suzuki}-${dayB}`],
  );
  await expect(roster.cell(sato, dayA)).toHaveText('休');
  await expect(roster.cell(suzuki, dayB)).toHaveText('遅');

  await roster.reload();
  await expect(roster.cell(sato, dayA)).toHaveText('休');
  await expect(roster.cell(suzuki, dayB)).toHaveText('遅');
  expect((await stored(face)).map((a) => [a.staffId, a.kind]).sort()).toEqual([
    [sato, 'rest'],
    [suzuki, 'pattern'],
  ]);
});

test('own times past midnight show as ★ with their times; times that end first write nothing', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedShop(face, 2);
  const [sato, suzuki] = shop.staffIds as [number, number];
  const roster = await new RosterPage(page, face).open();

  await roster.answerTo('set_assignment', () => roster.typeOwnTimes(sato, dayA, '22:00', '翌2:00'));
  await expect(roster.cell(sato, dayA)).toHaveText('★');
  await expect(roster.cell(sato, dayA)).toHaveAttribute('title', '22:00〜翌2:00');
  expect(await stored(face)).toEqual([
    { staffId: sato, date: dateOf(dayA), kind: 'custom', patternId: null, fromMin: 1320, toMin: 1560, breakMin: 0, overMustRest: false },
  ]);

  const writes = countWrites(roster);
  await roster.typeOwnTimes(suzuki, dayA, '10:00', '9:00');
  await expect(roster.popover.getByText('終わりの時間が、始まりの時間より前になっています')).toBeVisible();
  await expect(roster.popover.getByLabel('はじまり')).toHaveValue('10:00');
  await roster.keyboard.escape();
  await expect(roster.popover.getByRole('button', { name: '休みにする' })).toBeVisible();
  await roster.keyboard.escape();
  await expect(roster.popover).toBeHidden();
  expect(writes()).toBe(0);
  expect(await stored(face)).toHaveLength(1);
  await expect(roster.cell(suzuki, dayA)).toHaveText('');
});

test('a must-rest day asks before a duty is written, and writes it with the override', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedShop(face, 2);
  const [sato] = shop.staffIds as [number];
  await face.invoke('set_wish', { wish: { staffId: sato, date: dateOf(dayA), kind: 'must_rest', fromMin: null, toMin: null } });
  const roster = await new RosterPage(page, face).open();
  await expect(roster.cell(sato, dayA)).toHaveText('休');
  await expect(roster.cell(sato, dayA)).toHaveAttribute('title', '必ず休み');

  const writes = countWrites(roster);
  const popover = await roster.openCell(sato, dayA);
  await expect(popover.getByText('この日は「必ず休み」の希望が出ています')).toBeVisible();
  await roster.pointer.click(popover.getByRole('button', { name: /^早番/ }));
  await expect(popover.getByText('それでも出勤にしますか。')).toBeVisible();
  expect(writes()).toBe(0);

  await roster.answerTo('set_assignment', () => roster.pointer.click(popover.getByRole('button', { name: 'それでも出勤にする' })));
  await expect(roster.cell(sato, dayA)).toHaveText('早');
  expect(await stored(face)).toEqual([{ ...patternDuty(sato, dateOf(dayA), shop.pattern('早番').id), overMustRest: true }]);
});

test('a replacement moves the duty to the chosen person, and one undo restores both cells', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedShop(face, 3);
  const [sato, suzuki] = shop.staffIds as [number, number];
  const early = shop.pattern('早番').id;
  await face.invoke('set_assignment', { assignment: patternDuty(sato, dateOf(dayA), early) });
  const roster = await new RosterPage(page, face).open();

  const popover = await roster.openCell(sato, dayA);
  await roster.answerTo('replacement_candidates', () => roster.pointer.click(popover.getByRole('button', { name: 'この人を別の人に替える' })));
  await expect(popover.getByText(/の早番を、誰に替えますか$/)).toBeVisible();
  await roster.pointer.click(popover.getByRole('button', { name: /^鈴木 花子さん/ }));
  await roster.pointer.click(popover.getByRole('button', { name: 'この人にする' }));
  await expect(roster.cell(suzuki, dayA)).toHaveText('早');
  await expect(roster.cell(sato, dayA)).toHaveText('休');
  expect((await stored(face)).map((a) => [a.staffId, a.kind]).sort()).toEqual([
    [sato, 'rest'],
    [suzuki, 'pattern'],
  ]);

  await roster.undo();
  await expect(roster.cell(sato, dayA)).toHaveText('早');
  await expect(roster.cell(suzuki, dayA)).toHaveText('');
  await expect(roster.screen.button('↩ 作る前に戻す')).toBeVisible();
  await expect.poll(async () => (await stored(face)).map((a) => [a.staffId, a.kind])).toEqual([[sato, 'pattern']]);
});

test('month navigation crosses the year end both ways', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await seedShop(face, 1);
  const roster = await new RosterPage(page, face).open();
  await expect(roster.monthLabel).toHaveText(`${year}年 ${month}月`);

  let shown = { year, month };
  while (shown.month !== 12) {
    await roster.prevMonth();
    shown = shown.month === 1 ? { year: shown.year - 1, month: 12 } : { year: shown.year, month: shown.month - 1 };
    await expect(roster.monthLabel).toHaveText(`${shown.year}年 ${shown.month}月`);
  }
  await expect(page.getByText('1日 〜 31日')).toBeVisible();
  await roster.answerTo('list_assignments', () => roster.nextMonth());
  await expect(roster.monthLabel).toHaveText(`${shown.year + 1}年 1月`);
  await roster.prevMonth();
  await expect(roster.monthLabel).toHaveText(`${shown.year}年 12月`);
  await expect(roster.page.getByRole('columnheader', { name: /^31/ })).toBeVisible();
});

test('the count rows of a made month equal the core’s day summary on every day', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await seedShop(face, 10);
  await face.invoke('make_shift', { year, month });
  const roster = await new RosterPage(page, face).open();
  await expect(page.getByText('予定人件費')).toBeVisible();

  const days = new Date(year, month, 0).getDate();
  const summary: [number, number][] = [];
  for (let d = 0; d < days; d++) summary.push((await face.invoke('day_summary', { year, month, date: dateOf(d) })) as [number, number]);
  // The rows fill in as the month's answers come: read them until they settle on the core's figures.
  await expect
    .poll(async () => {
      const working = await roster.ownRows('出る人数');
      const needed = await roster.ownRows('必要な人数');
      if (working.length !== days) return `${working.length} days shown`;
      return summary.flatMap(([w, n], d) => {
        const shown = working[d] === '-' ? [needed[d], w, n] : [working[d], needed[d]];
        const wanted = working[d] === '-' ? ['-', 0, 0] : [String(w), String(n)];
        return JSON.stringify(shown) === JSON.stringify(wanted) ? [] : [`day ${d + 1}: ${JSON.stringify(shown)} is not ${JSON.stringify(wanted)}`];
      });
    })
    .toEqual([]);
});

test('someone retired or on leave after the month was made counts neither in the count row nor in the popover', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const shop = await seedShop(face, 10);
  await face.invoke('make_shift', { year, month });
  const rows = await stored(face);
  const dutiesOf = (id: number) => rows.filter((a) => a.staffId === id && a.kind !== 'rest');
  const [gone, away, stay] = shop.staffIds.filter((id) => dutiesOf(id).length > 0) as [number, number, number];
  for (const [id, status] of [
    [gone, 'retired'],
    [away, 'leave'],
  ] as const) {
    const person = (await listStaff(face)).find((s) => s.id === id)!;
    await saveStaff(face, { id, name: person.name, status, hourlyWage: 1100, roleIds: person.roleIds });
  }

  // A day the retired person had worked: only the people still on the roster are at work.
  const date = dutiesOf(gone)[0]!.date;
  const d = Number(date.slice(8)) - 1;
  const atWork = rows.filter((a) => a.date === date && a.kind !== 'rest' && a.staffId !== gone && a.staffId !== away).length;
  const roster = await new RosterPage(page, face).open();
  await expect.poll(async () => (await roster.ownRows('出る人数'))[d]).toBe(String(atWork));
  const [working, needed] = (await face.invoke('day_summary', { year, month, date })) as [number, number];
  expect(working).toBe(atWork);
  const popover = await roster.openCell(stay, d);
  await expect(popover).toContainText(`この日は${atWork}人 出ます（必要${needed}人）`);
});

test('a roster the core cannot read at start says so, counts nothing, and comes in when read again', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  const shop = await seedShop(face, 3);
  await face.invoke('make_shift', { year, month });
  // The core refuses the month's duties as it would with its database held by another program.
  const refuse = (route: Route) =>
    route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, error: 'database is locked' }) });
  await page.route('**/invoke/list_assignments', refuse);
  const roster = new RosterPage(page, face);
  await page.goto(face.address);

  const failure = roster.grid.getByRole('alert');
  await expect(failure).toHaveText(`${month}月のシフト表を読み込めませんでした。いま処理中のようです。少し待ってから、もう一度お試しください。 もう一度読む`);
  await expect(page.getByRole('columnheader', { name: '名前', exact: true })).toBeVisible();
  await expect(roster.cell(shop.staffIds[0]!, dayA)).toHaveCount(0);
  // Open days show no count; closed ones their mark; the total nothing.
  const working = await roster.ownRows('出る人数');
  expect(new Set(working)).toEqual(new Set(['', '-']));
  await expect(page.getByRole('row', { name: /^出る人数/ }).getByRole('cell').last()).toHaveText('');
  await expect(roster.screen.button(/気になるところ/)).toHaveCount(0);
  await testInfo.attach('unread', { path: await roster.screen.screenshot(testInfo, 'unread'), contentType: 'image/png' });

  await page.unroute('**/invoke/list_assignments', refuse);
  await roster.answerTo('list_assignments', () => roster.pointer.click(failure.getByRole('button', { name: 'もう一度読む' })));
  await roster.ready();
  await expect(failure).toHaveCount(0);
  await expect(roster.cell(shop.staffIds[0]!, dayA)).not.toHaveText('');
  expect((await roster.ownRows('出る人数')).filter((c) => c === '')).toEqual([]);
});

test('the whole-month view fits the days into the window and drops the totals', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await seedShop(face, 2);
  const roster = await new RosterPage(page, face).open();
  await expect(page.getByRole('columnheader', { name: '今月' })).toBeVisible();
  await roster.pointer.click(roster.screen.field('1か月を全部見る'));
  await expect(page.locator('html')).toHaveAttribute('data-view', 'whole-month');
  await expect(page.getByRole('columnheader', { name: '今月' })).toBeHidden();
  const days = new Date(year, month, 0).getDate();
  // The width follows the view once the grid has been laid out again.
  await expect
    .poll(async () => {
      const width = await roster.page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--cell-w'));
      const area = await roster.grid.evaluate((el) => el.clientWidth);
      return width === `${Math.max(30, Math.floor((area - 130) / days))}px` ? 'fits' : `${width} in ${area}px`;
    })
    .toBe('fits');

  await roster.pointer.click(roster.screen.field('仕事を出す'));
  await expect(page.locator('html')).toHaveAttribute('data-role', 'off');
});

test('the names keep their padding, and the totals column stays at the right of every row', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await seedShop(face, 3);
  const roster = await new RosterPage(page, face).open();
  await expect(page.getByRole('row', { name: /^時間・役割の内訳/ })).toBeVisible();

  // Each row's name starts inside its cell, and its last cell ends at the grid's right edge:
  // the header, the people, the two count rows and the staffing rows alike.
  const rows = await roster.grid.evaluate((area) => {
    const right = area.getBoundingClientRect().left + area.clientWidth;
    return Array.from(area.querySelectorAll('tr')).map((tr) => {
      const first = tr.firstElementChild!;
      const text = document.createRange();
      text.selectNodeContents(first);
      const last = tr.lastElementChild!.getBoundingClientRect();
      return {
        row: first.textContent,
        inset: Math.round(text.getBoundingClientRect().left - first.getBoundingClientRect().left),
        gap: Math.round(right - last.right),
      };
    });
  });
  expect(rows.length).toBeGreaterThan(7);
  for (const row of rows) {
    expect(row.inset, `${row.row}: name padding`).toBeGreaterThanOrEqual(6);
    expect(row.gap, `${row.row}: totals at the right`).toBe(0);
  }
});
