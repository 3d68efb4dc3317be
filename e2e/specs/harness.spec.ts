// The harness itself: the program starts on a fresh folder, the page reaches it with the token,
// seeding goes through the command surface, and files put in place before start are what the
// program finds.

import { expect, test } from '../harness/fixtures';
import { CommandError } from '../harness/program';
import { BasePage } from '../pages/base-page';

type Role = { id: number; name: string };

test('the page loads with the token and its bridge gets an answer', async ({ nemorika, page }, testInfo) => {
  const face = await nemorika.start();
  const app = new BasePage(page, face);
  const { answer } = await app.answerTo(undefined, () => app.open());
  expect(answer.ok, JSON.stringify(answer)).toBe(true);

  // The page must have sent the token it found in the address; a request without it is refused.
  const refused = await page.evaluate(async () => {
    const response = await fetch('/invoke/storage_info', { method: 'POST', body: '{}' });
    return { status: response.status, answer: await response.json() };
  });
  expect(refused).toEqual({ status: 403, answer: { ok: false, error: 'refused: missing or wrong token' } });

  await page.waitForLoadState('networkidle');
  const shot = await app.screen.screenshot(testInfo, 'first-page');
  await testInfo.attach('first page', { path: shot, contentType: 'image/png' });
});

test('seeds from before the start and through the running program are both there', async ({ data, nemorika }) => {
  expect(await data.call('add_role', { name: '仕込み' })).toEqual(expect.any(Number));
  // A refused command comes back as the core's sentence, through either face.
  await expect(data.call('add_role', { name: '仕込み' })).rejects.toThrow(new CommandError('add_role', '「仕込み」は、もうあります'));
  const face = await nemorika.start();
  await face.invoke('add_role', { name: '洗い場' });

  const roles = (await face.invoke('list_roles')) as Role[];
  expect(roles.map((role) => role.name)).toEqual(expect.arrayContaining(['仕込み', '洗い場']));

  await expect(face.invoke('add_role', { name: '洗い場' })).rejects.toThrow(new CommandError('add_role', '「洗い場」は、もうあります'));
});

test('a garbage shift.db before the start is reported as broken', async ({ data, nemorika }) => {
  await data.write('shift.db', 'これはデータベースではありません'.repeat(200));
  const face = await nemorika.start();
  expect(await face.invoke('startup_trouble')).toBe('broken');
});

// Tried and failed, not skipped as in a build without update settings: the page's update run
// behaves as on a machine without a network.
test('the update check is tried and ends offline', async ({ nemorika }) => {
  const face = await nemorika.start();
  const response = await fetch(`${face.origin}/updater/check`, {
    method: 'POST',
    headers: { 'X-Nemorika-Token': face.token },
    body: '{}',
  });
  expect(await response.json()).toEqual({ ok: false, error: 'offline' });
});
