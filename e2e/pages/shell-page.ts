// The working shell around every single-store screen: the tab bar, the store switcher, the error
// line, the banners and the update overlay; and the pages that take its place at start (trouble,
// waiting).

import type { Locator } from '@playwright/test';

import { BasePage } from './base-page';

export type TabName = 'シフト表' | 'スタッフ' | 'シフトの条件' | '勤務の記録' | '設定';

export class ShellPage extends BasePage {
  // The root has decided what fills the window: the shell with its tab bar, or a page with its
  // own heading (trouble, set-up, the company screen) in its place.
  override async ready(): Promise<void> {
    await this.tabs.or(this.page.getByRole('heading')).filter({ visible: true }).first().waitFor();
    await this.page.getByText('データを確認しています…').waitFor({ state: 'detached' });
  }

  get tabs(): Locator {
    return this.page.getByRole('tab');
  }

  tab(name: string): Locator {
    return this.screen.tab(name);
  }

  async openTab(name: TabName): Promise<void> {
    await this.pointer.click(this.tab(name));
  }

  get storeChoice(): Locator {
    return this.screen.field('管理する店舗');
  }

  // Chooses another store in the switcher; the page starts again on it.
  async switchStore(name: string): Promise<void> {
    await Promise.all([this.page.waitForEvent('load'), this.storeChoice.selectOption({ label: name })]);
    await this.ready();
  }

  async addStore(name: string): Promise<void> {
    await this.pointer.click(this.screen.button('＋ 店舗を追加'));
    const dialog = this.screen.dialog('管理する店舗を追加');
    await dialog.getByLabel('追加する店舗名').fill(name);
    await Promise.all([this.page.waitForEvent('load'), this.pointer.click(dialog.getByRole('button', { name: '追加してこの店舗を開く' }))]);
    await this.ready();
  }

  // The shell's own error line (the one under the store switcher).
  get errorLine(): Locator {
    return this.page.getByRole('alert');
  }

  troubleTitle(title: string): Locator {
    return this.screen.heading(title);
  }

  get updateBanner(): Locator {
    return this.page.getByRole('region', { name: 'ソフトを新しくする' });
  }

  get updateOverlay(): Locator {
    return this.screen.status().filter({ hasText: '新しい版に入れ替えています' });
  }
}
