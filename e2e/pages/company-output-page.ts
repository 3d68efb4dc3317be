// The company screen's ways out: the print dialog, the jinjer export with the in-page file
// dialogs of the browser face, and the cost and night-hours card of the settings tab.

import { expect, type Locator } from '@playwright/test';

import { CompanyPage } from './company-page';

export class CompanyOutputPage extends CompanyPage {
  // Opens "紙に出す・PDF" and waits for the first pages of the preview.
  async openPrint(): Promise<Locator> {
    await this.pointer.click(this.screen.button('紙に出す・PDF'));
    const dialog = this.screen.dialog('紙に出す');
    await expect(dialog.locator('svg').first()).toBeVisible();
    return dialog;
  }

  async openJinjer(): Promise<Locator> {
    await this.pointer.click(this.screen.button('ジンジャー用CSV'));
    const dialog = this.screen.dialog('ジンジャー勤怠用CSV');
    await expect(dialog).toBeVisible();
    return dialog;
  }

  // The browser face's save dialog: checks the proposed name, then types the place.
  async saveAs(proposed: string, path: string): Promise<void> {
    const fileDialog = this.screen.dialog('保存する場所を決める');
    const place = fileDialog.getByLabel('保存する場所とファイルの名前');
    await expect(place).toHaveValue(proposed);
    await place.fill(path);
    await this.pointer.click(fileDialog.getByRole('button', { name: '保存する', exact: true }));
  }

  async openFile(path: string): Promise<void> {
    const fileDialog = this.screen.dialog('ファイルを選ぶ');
    await fileDialog.getByLabel('開くファイルの場所').fill(path);
    await this.pointer.click(fileDialog.getByRole('button', { name: '開く', exact: true }));
  }

  // The settings tab with the cost card of one store.
  async openBranchSettings(store: string): Promise<Locator> {
    await this.openView('設定・控え');
    await this.screen.field('人件費・働き方を設定する店舗').selectOption({ label: store });
    const card = this.page.getByRole('region', { name: `${store}の人件費・働き方` });
    await expect(card.getByLabel('夜の勤務の開始')).not.toHaveValue('');
    return card;
  }
}
