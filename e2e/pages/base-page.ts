// What every screen's page object stands on. A screen's object adds its own `ready()` (the mark
// that says the screen is there) and its actions in the user's words; tests then read like
// "roster.assign(…)", not like a list of clicks.

import type { Page, Response } from '@playwright/test';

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
  async answerTo(command: string | undefined, action: () => Promise<unknown>): Promise<{ command: string; answer: Answer }> {
    const [response] = await Promise.all([
      this.page.waitForResponse((r) => isCommand(r, command)),
      action(),
    ]);
    return { command: commandOf(response), answer: (await response.json()) as Answer };
  }
}

function commandOf(response: Response): string {
  const match = /^\/invoke\/([^/]+)$/.exec(new URL(response.url()).pathname);
  return match ? decodeURIComponent(match[1]) : '';
}

function isCommand(response: Response, command: string | undefined): boolean {
  if (response.request().method() !== 'POST') return false;
  const name = commandOf(response);
  return name !== '' && (command === undefined || name === command);
}
