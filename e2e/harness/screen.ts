// What the user sees, found the way the user finds it: by role, label and text, never by the
// markup's classes, so that tests survive a change of layout and catch a missing label.

import type { Locator, Page, TestInfo } from '@playwright/test';

export class Screen {
  constructor(private readonly page: Page) {}

  button(name: string | RegExp): Locator {
    return this.page.getByRole('button', { name, exact: typeof name === 'string' });
  }

  tab(name: string | RegExp): Locator {
    return this.page.getByRole('tab', { name, exact: typeof name === 'string' });
  }

  heading(name: string | RegExp): Locator {
    return this.page.getByRole('heading', { name, exact: typeof name === 'string' });
  }

  dialog(name?: string | RegExp): Locator {
    return this.page.getByRole('dialog', name === undefined ? {} : { name });
  }

  // An input, select or text area by its label.
  field(label: string | RegExp): Locator {
    return this.page.getByLabel(label, { exact: typeof label === 'string' });
  }

  text(text: string | RegExp): Locator {
    return this.page.getByText(text, { exact: typeof text === 'string' });
  }

  // Live regions: the error line and the toast announce themselves this way.
  alert(): Locator {
    return this.page.getByRole('alert');
  }

  status(): Locator {
    return this.page.getByRole('status');
  }

  // A picture of the whole page in the test's output folder (never in the repository); its path.
  async screenshot(testInfo: TestInfo, name: string): Promise<string> {
    const file = testInfo.outputPath(`${name}.png`);
    await this.page.screenshot({ path: file, fullPage: true });
    return file;
  }
}
