// The working shell around every tab: the tab bar, and the update banner and overlay that the
// start-up update run shows.

import type { Locator } from '@playwright/test';

import { BasePage } from './base-page';

export class AppShell extends BasePage {
  override async ready(): Promise<void> {
    await this.screen.tab('シフト表').waitFor();
  }

  async goToTab(name: 'シフト表' | 'スタッフ' | 'シフトの条件' | '勤務の記録' | '設定'): Promise<void> {
    await this.pointer.click(this.screen.tab(name));
  }

  get updateBanner(): Locator {
    return this.page.getByRole('region', { name: 'ソフトを新しくする' });
  }

  get updateOverlay(): Locator {
    return this.screen.status().filter({ hasText: '新しい版に入れ替えています' });
  }
}
