// The company screen's records tab: the month as worked, the day editor of one person's actual
// work, and the labour costs with their PIN prompt, panel and wage editor.

import type { Locator } from '@playwright/test';

import { CompanyPage } from './company-page';

export class CompanyRecordsPage extends CompanyPage {
  async openRecords(): Promise<void> {
    await this.openView('実績・人件費');
    await this.screen.heading('勤務の記録・人件費').waitFor();
  }

  // One person's cell on one date: of all stores in the people view, of one store in the stores view.
  recordCell(name: string, date: string, where = '全店舗'): Locator {
    return this.page.getByRole('button', { name: `${name} ${date} ${where}の実績`, exact: true });
  }

  get dayEditor(): Locator {
    return this.screen.dialog('勤務実績を編集');
  }

  dayField(row: number, part: 'の勤務先' | 'の開始' | 'の終了' | 'の休憩' | 'の休憩開始'): Locator {
    return this.dayEditor.getByLabel(`勤務${row}${part}`, { exact: true });
  }

  async openDay(name: string, date: string): Promise<void> {
    await this.pointer.click(this.recordCell(name, date));
    await this.dayEditor.waitFor();
  }

  // Saves the day and waits for the core's answer and the report of the new revision.
  async saveDay(): Promise<void> {
    await this.answerTo('company_command', () => this.pointer.click(this.dayEditor.getByRole('button', { name: '実績を保存' })));
    await this.dayEditor.waitFor({ state: 'detached' });
  }

  get costButton(): Locator {
    return this.page.getByRole('button', { name: /人件費を見る$/ });
  }

  get pinPrompt(): Locator {
    return this.screen.dialog('人件費の暗証番号');
  }

  get costPanel(): Locator {
    return this.screen.dialog('全店舗の人件費');
  }

  get wagesEditor(): Locator {
    return this.screen.dialog('人件費の金額を編集');
  }

  // Opens the costs giving each locked store's PIN (store name → PIN).
  async openCosts(pins: Record<string, string> = {}): Promise<void> {
    await this.pointer.click(this.costButton);
    const names = Object.keys(pins);
    if (names.length === 0) {
      await this.costPanel.waitFor();
      return;
    }
    for (const name of names) await this.pinPrompt.getByLabel(`${name}の暗証番号`, { exact: true }).fill(pins[name]!);
    await this.answerTo('company_command', () =>
      this.pointer.click(this.pinPrompt.getByRole('button', { name: '暗証番号を確かめて開く' })),
    );
  }

  async closeCosts(): Promise<void> {
    await this.pointer.click(this.costPanel.getByRole('button', { name: '閉じる' }).last());
    await this.costPanel.waitFor({ state: 'detached' });
  }

  async costTab(name: '店舗別の人件費' | '職員別の内訳' | '金額の設定'): Promise<void> {
    await this.pointer.click(this.costPanel.getByRole('button', { name, exact: true }));
  }

  // Gives a person's amounts (field label → text) and saves them.
  async saveWages(name: string, amounts: Record<string, string>): Promise<void> {
    await this.pointer.click(this.costPanel.getByRole('button', { name: `${name}の金額を編集`, exact: true }));
    for (const [label, text] of Object.entries(amounts)) await this.wagesEditor.getByLabel(label, { exact: true }).fill(text);
    await this.answerTo('company_command', () => this.pointer.click(this.wagesEditor.getByRole('button', { name: '金額を保存' })));
    await this.wagesEditor.waitFor({ state: 'detached' });
  }
}
