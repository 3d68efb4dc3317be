// What every browser test gets: a fresh data folder, the program to start on it, and a page
// that may reach nothing but that program.
//
//   test('…', async ({ data, nemorika, page }) => {
//     await data.write('shift.db', 'garbage');      // files in place before start
//     const face = await nemorika.start();          // nemorika --serve on that folder
//     await face.invoke('create_store_profile', …); // seed through the command surface
//     await new SomeScreen(page, face).open();
//   });

import { test as base, expect } from '@playwright/test';

import { BrowserFace, DataFolder, type TestUpdateSettings } from './program';

// Starts the browser face once per test, on the test's own folder, and stops it afterwards.
export class Nemorika {
  private running: BrowserFace | undefined;

  constructor(readonly data: DataFolder) {}

  // `update`: the test's own update server (see harness/update-server.ts).
  async start(update?: TestUpdateSettings): Promise<BrowserFace> {
    if (this.running) throw new Error('the program is already running for this test');
    this.running = await BrowserFace.start(this.data, update);
    return this.running;
  }

  get face(): BrowserFace {
    if (!this.running) throw new Error('start the program first');
    return this.running;
  }

  get started(): boolean {
    return this.running !== undefined;
  }

  async stop(): Promise<void> {
    const face = this.running;
    this.running = undefined;
    await face?.stop();
  }
}

type Fixtures = {
  data: DataFolder;
  nemorika: Nemorika;
  // Uncaught errors in the page fail the test unless a test says it expects them.
  pageErrorsAllowed: boolean;
};

export const test = base.extend<Fixtures>({
  pageErrorsAllowed: [false, { option: true }],

  data: async ({}, use) => {
    const folder = await DataFolder.create();
    await use(folder);
    await folder.remove();
  },

  nemorika: async ({ data }, use, testInfo) => {
    const nemorika = new Nemorika(data);
    await use(nemorika);
    if (nemorika.started && testInfo.status !== testInfo.expectedStatus) {
      await testInfo.attach('nemorika stderr', { body: nemorika.face.stderr, contentType: 'text/plain' });
    }
    await nemorika.stop();
  },

  page: async ({ page, nemorika, pageErrorsAllowed }, use) => {
    // Everything the page needs comes from the program; a request elsewhere is refused and
    // remembered, so that a font or script fetched from the network cannot pass unseen.
    const outside: string[] = [];
    await page.context().route(
      (url) => !nemorika.started || url.origin !== nemorika.face.origin,
      (route) => {
        outside.push(route.request().url());
        return route.abort('blockedbyclient');
      },
    );
    // What the page's own policy stopped before it left never reaches the route: Chromium says
    // so on the console instead.
    page.on('console', (message) => {
      if (message.type() === 'error' && message.text().includes('Content Security Policy')) outside.push(message.text());
    });
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.stack ?? error.message));
    await use(page);
    expect(outside, 'requests for anything but the program').toEqual([]);
    if (!pageErrorsAllowed) expect(errors, 'uncaught errors in the page').toEqual([]);
  },
});

export { expect };
