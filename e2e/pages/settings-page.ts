// The settings screen: its cards, found by their titles.

import type { Locator } from '@playwright/test';

import { ShellPage } from './shell-page';

export class SettingsPage extends ShellPage {
  async openSettings(): Promise<this> {
    await this.open();
    await this.answerTo('get_legal_settings', () => this.openTab('設定'));
    return this;
  }

  card(title: string): Locator {
    return this.page.getByRole('region', { name: title, exact: true });
  }

  async setPin(pin: string): Promise<void> {
    const card = this.card('人件費を守る');
    await card.getByLabel('暗証番号（4文字以上）').fill(pin);
    await this.pointer.click(card.getByRole('button', { name: 'この暗証番号にする' }));
  }

  // A path typed into the page's own file dialog (the browser face has no system dialog).
  async choosePath(path: string): Promise<void> {
    const dialog = this.screen.dialog(/保存する場所を決める|ファイルを選ぶ/);
    await dialog.getByRole('textbox').fill(path);
    await this.keyboard.enter();
  }
}
