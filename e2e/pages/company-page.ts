// The company screen: one month of every store, its tabs, its toolbar and the cells of the
// store and person views.

import type { Locator } from '@playwright/test';

import { ShellPage } from './shell-page';

export class CompanyPage extends ShellPage {
  get tabBar(): Locator {
    return this.page.getByRole('navigation', { name: '画面' });
  }

  async openView(name: string): Promise<void> {
    await this.pointer.click(this.tabBar.getByRole('button', { name, exact: true }));
  }

  // Asks for the shown month's duties to be made for the chosen stores and says yes.
  async generate(): Promise<void> {
    await this.pointer.click(this.screen.button('シフトを自動作成'));
    const dialog = this.screen.dialog('選択した店舗のシフトを自動作成');
    await this.answerTo('company_command', () => this.pointer.click(dialog.getByRole('button', { name: '実行する' })));
  }

  // The cell of one person on one date: of one store in the store view, of all stores in the
  // person view.
  cell(name: string, date: string, where: string): Locator {
    return this.page.getByRole('button', { name: `${name} ${date} ${where}の勤務`, exact: true });
  }
}
