// The records screen: the month's hours by person and day, the day editor and the two reports.

import type { Locator } from '@playwright/test';

import { ShellPage } from './shell-page';

export class RecordsPage extends ShellPage {
  override async ready(): Promise<void> {
    await super.ready();
  }

  // Opens the program and goes to the records tab; waits for the month's reports.
  async openRecords(): Promise<this> {
    await this.open();
    await this.answerTo('legal_report', () => this.openTab('勤務の記録'));
    return this;
  }

  // A day cell by the person's name and the date label as the screen writes it ("1月5日（月）").
  day(name: string, dateLabel: string): Locator {
    return this.page.getByLabel(`${name} ${dateLabel}`, { exact: true });
  }

  row(name: string): Locator {
    return this.page.getByRole('row').filter({ has: this.page.getByRole('rowheader', { name: `${name}さん` }) });
  }

  async showBasis(basis: '予定' | '実際に働いた時間'): Promise<void> {
    await this.answerTo('legal_report', () => this.pointer.click(this.screen.button(basis)));
  }

  async markAbsent(name: string, dateLabel: string, note: string): Promise<void> {
    await this.pointer.click(this.day(name, dateLabel));
    const editor = this.screen.dialog('実際の勤務時間を直す');
    await this.pointer.click(editor.getByLabel('この日は休んだ'));
    await editor.getByLabel('メモ').fill(note);
    await this.answerTo('legal_report', () => this.pointer.click(editor.getByRole('button', { name: 'この内容にする' })));
  }

  get costButton(): Locator {
    return this.page.getByRole('button', { name: /人件費のめやすを見る$/ });
  }

  get pinDialog(): Locator {
    return this.screen.dialog('暗証番号を入力してください');
  }

  get costDialog(): Locator {
    return this.screen.dialog('人件費のめやす');
  }

  async enterPin(pin: string): Promise<void> {
    await this.pinDialog.getByLabel('暗証番号').fill(pin);
    await this.answerTo('check_pin', () => this.keyboard.enter());
  }
}
