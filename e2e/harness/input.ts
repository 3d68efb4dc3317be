// The user's hands, in the manner of what they do rather than which events fire: tests say
// "press Escape" or "drag this cell onto that one", and the browser delivers real input events
// through the page, so the interface's own handlers run exactly as they do for the user.

import type { Locator, Page } from '@playwright/test';

type Modifier = 'Control' | 'Shift' | 'Alt';

export class Keyboard {
  constructor(private readonly page: Page) {}

  // One key or chord in Playwright's naming: "Enter", "Escape", "Control+Z", "Shift+Tab".
  async press(key: string): Promise<void> {
    await this.page.keyboard.press(key);
  }

  // Text as typed, one key at a time, into whatever has the focus.
  async type(text: string): Promise<void> {
    await this.page.keyboard.type(text);
  }

  // Holds the modifiers down while `action` runs (for example clicks that extend a selection).
  async holding<T>(modifiers: Modifier[], action: () => Promise<T>): Promise<T> {
    for (const key of modifiers) await this.page.keyboard.down(key);
    try {
      return await action();
    } finally {
      for (const key of [...modifiers].reverse()) await this.page.keyboard.up(key);
    }
  }

  async escape(): Promise<void> {
    await this.press('Escape');
  }

  async enter(): Promise<void> {
    await this.press('Enter');
  }

  async tab(backwards = false): Promise<void> {
    await this.press(backwards ? 'Shift+Tab' : 'Tab');
  }

  async undo(): Promise<void> {
    await this.press('Control+Z');
  }

  async redo(): Promise<void> {
    await this.press('Control+Shift+Z');
  }
}

export class Pointer {
  constructor(private readonly page: Page) {}

  // A press and release on the element, after it is visible, stable and not covered.
  async click(target: Locator): Promise<void> {
    await target.click();
  }

  async doubleClick(target: Locator): Promise<void> {
    await target.dblclick();
  }

  // The context menu's button.
  async rightClick(target: Locator): Promise<void> {
    await target.click({ button: 'right' });
  }

  async hover(target: Locator): Promise<void> {
    await target.hover();
  }

  // A click at a point of the page, for places that are no element of their own.
  async clickAt(x: number, y: number): Promise<void> {
    await this.page.mouse.click(x, y);
  }

  // Press on one element, move in steps (so that handlers see the movement), release on the
  // other: how a person drags, not a synthetic drop.
  async drag(from: Locator, to: Locator, steps = 8): Promise<void> {
    const start = await centre(from);
    const end = await centre(to);
    await this.page.mouse.move(start.x, start.y);
    await this.page.mouse.down();
    await this.page.mouse.move(end.x, end.y, { steps });
    await this.page.mouse.up();
  }
}

async function centre(target: Locator): Promise<{ x: number; y: number }> {
  await target.scrollIntoViewIfNeeded();
  const box = await target.boundingBox();
  if (!box) throw new Error(`${target} has no box on the screen`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}
