// The conditions tab against the real program: patterns added and deleted with the core's own
// answers, the scheduling rules draft from first edit to stored document, and needs whose save
// fails keeping what was typed.

import { expect, test } from '../harness/fixtures';
import type { BrowserFace } from '../harness/program';
import { addStaff, dateOf, finishSetup, shownMonth, type Assignment, type Pattern } from '../harness/seed';
import { ConditionsPage } from '../pages/conditions-page';

// A store past its set-up, as every test here starts from.
async function readyStore(face: BrowserFace): Promise<Pattern[]> {
  await finishSetup(face);
  return (await face.invoke('list_patterns')) as Pattern[];
}

test('adding a pattern saves the new one and shows it in the table', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const before = await readyStore(face);
  const conditions = await new ConditionsPage(page, face).open();
  await expect.poll(() => conditions.patternNames()).toEqual(before.map((p) => p.name));

  await conditions.addPattern();
  await expect.poll(() => conditions.patternNames()).toEqual([...before.map((p) => p.name), '新しい勤務']);
  await expect(conditions.patternField('新しい勤務', 'のはじまり')).toHaveValue('10:00');
  await expect(conditions.patternField('新しい勤務', 'のおわり')).toHaveValue('18:00');
  await expect(conditions.patternField('新しい勤務', 'の休憩')).toHaveValue('45');
  await expect(conditions.toast).toBeVisible();
  const after = (await face.invoke('list_patterns')) as Pattern[];
  expect(after.at(-1)).toMatchObject({ name: '新しい勤務', startMin: 600, endMin: 1080, breakMin: 45 });
});

test('deleting a pattern in use asks first, then its duties keep their times as their own', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const [early] = await readyStore(face);
  const staffId = await addStaff(face, '青木', null);
  const date = dateOf(5);
  await face.invoke('set_assignment', {
    assignment: { staffId, date, kind: 'pattern', patternId: early!.id, fromMin: null, toMin: null, breakMin: null, overMustRest: false },
  });
  const conditions = await new ConditionsPage(page, face).open();

  const dialog = await conditions.askDeletePattern(early!.name);
  await expect(dialog).toContainText(`「${early!.name}」を消します。`);
  await expect(dialog).toContainText('・入っている勤務 1件 は「いつもと違う時間」に変わります（時間は残ります）');
  await expect(dialog).toContainText('この操作は元に戻せません。');
  await expect(dialog.getByRole('button', { name: '消す' })).toBeFocused();
  await conditions.confirm(dialog, '消す');
  await expect(dialog).toBeHidden();
  await expect(conditions.patternField(early!.name, 'の名前')).toHaveCount(0);

  // The roster grid draws such a duty with ★; what it reads is the duty turned into own times.
  const { year, month } = shownMonth();
  const assignments = (await face.invoke('list_assignments', { year, month })) as Assignment[];
  expect(assignments).toEqual([
    expect.objectContaining({ staffId, date, kind: 'custom', patternId: null, fromMin: early!.startMin, toMin: early!.endMin }),
  ]);
});

test('deleting the last pattern shows the core refusal in the card', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const patterns = await readyStore(face);
  for (const p of patterns.slice(1)) await face.invoke('delete_pattern', { id: p.id });
  const last = patterns[0]!;
  const conditions = await new ConditionsPage(page, face).open();

  const dialog = await conditions.askDeletePattern(last.name);
  // No duty uses it: the line about duties is left out.
  await expect(dialog).not.toContainText('入っている勤務');
  await conditions.confirm(dialog, '消す');
  await expect(conditions.cardError('勤務パターン')).toHaveText(
    '勤務パターンは、少なくとも1つ必要です。先に新しいものを足してから消してください。',
  );
  await expect(conditions.patternField(last.name, 'の名前')).toBeVisible();
});

test('a rules edit stays unsaved across a tab switch, then saves and reads back after a reload', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await readyStore(face);
  const conditions = await new ConditionsPage(page, face).open();
  await expect(conditions.saveRulesButton).toBeDisabled();
  await expect.poll(() => conditions.guardsUnload()).toBe(false);

  await conditions.setWeekdayMode('月', '時間を指定');
  await conditions.rangeSelect('月', 1, 'の終わり').selectOption({ label: '15:00' });
  await expect(conditions.unsavedNotice).toBeVisible();
  await expect.poll(() => conditions.guardsUnload()).toBe(true);

  // Away from the tab the draft waits in the month store and guards nothing.
  await conditions.openTab('シフト表');
  await expect.poll(() => conditions.guardsUnload()).toBe(false);
  await conditions.openTab('シフトの条件');
  await expect(conditions.unsavedNotice).toBeVisible();
  await expect(conditions.rangeSelect('月', 1, 'の終わり')).toHaveText(/15:00/);
  await expect(conditions.rangeSelect('月', 1, 'の終わり')).toHaveValue('900');

  await conditions.saveRules();
  await expect(conditions.rulesSaved).toBeVisible();
  await expect(conditions.unsavedNotice).toBeHidden();
  await expect.poll(() => conditions.guardsUnload()).toBe(false);
  const stored = (await face.invoke('get_scheduling_rules')) as { openingHours: unknown[] };
  expect(stored.openingHours).toHaveLength(7);
  expect(stored.openingHours[1]).toEqual([expect.objectContaining({ endMin: 900 })]);

  await conditions.reload();
  await expect(conditions.weekdayMode('月')).toHaveValue('custom');
  await expect(conditions.rangeSelect('月', 1, 'の終わり')).toHaveValue('900');
  await expect(conditions.weekdayMode('火')).toHaveValue('common');
  await expect(conditions.saveRulesButton).toBeDisabled();
});

test('an overlapping opening range is refused with the core sentence and the draft stays', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  await readyStore(face);
  const conditions = await new ConditionsPage(page, face).open();
  await conditions.setWeekdayMode('水', '時間を指定');
  await conditions.addRange('水');
  await conditions.rangeSelect('水', 2, 'の始まり').selectOption({ label: '12:00' });
  await conditions.saveRules();
  await expect(conditions.rulesError).toHaveText('時間帯が重なっています');
  await expect(conditions.unsavedNotice).toBeVisible();
  await expect(conditions.rangeSelect('水', 2, 'の始まり')).toHaveValue('720');
  expect(((await face.invoke('get_scheduling_rules')) as { openingHours: unknown[] }).openingHours).toEqual([]);
});

test('a failed needs save keeps the typed counts on screen and says why, also when the patterns change', async ({ data, nemorika, page }) => {
  const face = await nemorika.start();
  const [early, late] = await readyStore(face);
  const storedBefore = await face.invoke('get_needs', { dayKind: 'normal' });
  const conditions = await new ConditionsPage(page, face).open();
  // The disk fills up: every write of the usual needs fails from now on, other writes still land.
  await data.sql('shift.db', "CREATE TRIGGER disk_full BEFORE INSERT ON need_default BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");

  await conditions.setNeed('ホール', early!.name, 3);
  await conditions.saveNeeds();
  const reason = 'パソコンの空き容量が足りません。いらないファイルを消してから、もう一度お試しください。';
  await expect(conditions.cardError('必要な人数')).toHaveText(reason);
  await expect(conditions.needCell('ホール', early!.name)).toHaveValue('3');
  await expect(conditions.toast).toHaveCount(0);

  // A new pattern makes the table save before it reloads; that save fails too, and the counts stay.
  await conditions.setNeed('キッチン', late!.name, 2);
  const { answer } = await conditions.answerTo('save_needs', () => conditions.addPattern());
  expect(answer.ok).toBe(false);
  await expect(conditions.needCell('キッチン', '新しい勤務')).toHaveValue('0');
  await expect(conditions.needCell('ホール', early!.name)).toHaveValue('3');
  await expect(conditions.needCell('キッチン', late!.name)).toHaveValue('2');
  await expect(conditions.cardError('必要な人数')).toHaveText(reason);
  expect(await face.invoke('get_needs', { dayKind: 'normal' })).toEqual(storedBefore);

  // Room again: the same counts save as they stand.
  await data.sql('shift.db', 'DROP TRIGGER disk_full');
  await conditions.saveNeeds();
  await expect(conditions.cardError('必要な人数')).toHaveCount(0);
  await expect(conditions.toast).toBeVisible();
  const roles = (await face.invoke('list_roles')) as { id: number; name: string }[];
  const roleId = (name: string) => roles.find((r) => r.name === name)!.id;
  expect(await face.invoke('get_needs', { dayKind: 'normal' })).toEqual(
    expect.arrayContaining([
      { roleId: roleId('ホール'), patternId: early!.id, count: 3 },
      { roleId: roleId('キッチン'), patternId: late!.id, count: 2 },
    ]),
  );
});

test('the saved toast never covers the needs table or its save button, nor the page’s last card', async ({ nemorika, page }) => {
  const face = await nemorika.start();
  const [early] = await readyStore(face);
  const conditions = await new ConditionsPage(page, face).open();
  const save = conditions.needs.getByRole('button', { name: '保存する' });
  await expect(conditions.needCell('ホール', early!.name)).toBeVisible();

  // The manager has scrolled so that the save button sits low, where the toast will float.
  await save.evaluate((button) => {
    let scroller = button.parentElement!;
    while (getComputedStyle(scroller).overflowY !== 'auto') scroller = scroller.parentElement!;
    scroller.scrollTop += button.getBoundingClientRect().bottom - (window.innerHeight - 50);
  });
  const low = (await save.boundingBox())!;
  expect(low.y + low.height).toBeGreaterThan(800 - 90);

  // Pressed where it stands: a click that first scrolls the button into view would hide the fault.
  await conditions.setNeed('ホール', early!.name, 2);
  await conditions.answerTo('save_needs', () => conditions.pointer.clickAt(low.x + low.width / 2, low.y + low.height / 2));
  await expect(conditions.toast).toBeVisible();
  const toast = (await conditions.toast.boundingBox())!;
  const clear = async (control: { boundingBox(): Promise<{ y: number; height: number } | null> }) => {
    const own = await control.boundingBox();
    return own !== null && own.y + own.height <= toast.y;
  };
  await expect.poll(() => clear(save)).toBe(true);
  for (const field of await conditions.needs.getByRole('textbox').all()) expect(await clear(field)).toBe(true);

  // Scrolled right to the end, the last card ends above the toast too.
  const lastCard = page.getByRole('region').last();
  await lastCard.evaluate((card) => {
    let scroller = card.parentElement!;
    while (getComputedStyle(scroller).overflowY !== 'auto') scroller = scroller.parentElement!;
    scroller.scrollTop = scroller.scrollHeight;
  });
  expect(await clear(lastCard)).toBe(true);
});
