// What every screen's page object stands on. A screen's object adds its own `ready()` (the mark
// that says the screen is there) and its actions in the user's words; tests then read like
// "roster.assign(…)", not like a list of clicks.

import type { Page, Route } from '@playwright/test';

import { Keyboard, Pointer } from '../harness/input';
import type { Answer, BrowserFace } from '../harness/program';
import { Screen } from '../harness/screen';

export class BasePage {
  readonly keyboard: Keyboard;
  readonly pointer: Pointer;
  readonly screen: Screen;

  constructor(
    readonly page: Page,
    readonly face: BrowserFace,
  ) {
    this.keyboard = new Keyboard(page);
    this.pointer = new Pointer(page);
    this.screen = new Screen(page);
  }

  // Opens the address the program printed, token and all, and waits for the screen.
  async open(): Promise<this> {
    await this.page.goto(this.face.address);
    await this.ready();
    return this;
  }

  async reload(): Promise<this> {
    await this.page.reload();
    await this.ready();
    return this;
  }

  // Overridden by each screen; the bare page is ready once loaded.
  async ready(): Promise<void> {}

  // Runs `action` and returns the answer to the page's own next request for `command` (or for
  // any command when none is named): for waiting on what a click sends, not on a timer.
  //
  // The answer is read on its way to the page, not from the page afterwards: an answer the page
  // acts on by reloading itself (a restore, a store switch) would otherwise be gone before it
  // could be read.
  async answerTo(command: string | undefined, action: () => Promise<unknown>): Promise<{ command: string; answer: Answer }> {
    let caught: (value: { command: string; answer: Answer }) => void = () => undefined;
    let failed: (error: unknown) => void = () => undefined;
    const answered = new Promise<{ command: string; answer: Answer }>((resolve, reject) => {
      caught = resolve;
      failed = reject;
    });
    let taken = false;
    const matches = (url: URL) => isCommandPath(url, command);
    const handler = async (route: Route) => {
      if (taken || route.request().method() !== 'POST') return route.fallback();
      taken = true;
      try {
        const response = await route.fetch();
        const body = await response.text();
        await route.fulfill({ response, body });
        caught({ command: commandOf(new URL(route.request().url())), answer: JSON.parse(body) as Answer });
      } catch (error) {
        failed(error);
      }
    };
    await this.page.route(matches, handler);
    try {
      const [result] = await Promise.all([answered, action()]);
      return result;
    } finally {
      await this.page.unroute(matches, handler);
    }
  }
}

function commandOf(url: URL): string {
  const match = /^\/invoke\/([^/]+)$/.exec(url.pathname);
  return match ? decodeURIComponent(match[1]) : '';
}

function isCommandPath(url: URL, command: string | undefined): boolean {
  const name = commandOf(url);
  return name !== '' && (command === undefined || name === command);
}
