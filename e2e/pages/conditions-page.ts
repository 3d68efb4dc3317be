// The conditions tab: the store, the patterns, the scheduling rules, the roles, the usual needs,
// the coverage groups and the calendar, each a card that saves on its own.

import type { Locator } from '@playwright/test';

import { ShellPage } from './shell-page';

export type WeekdayMode = '共通設定を使う' | '時間を指定' | '休業';

export class ConditionsPage extends ShellPage {
  override async ready(): Promise<void> {
    await super.ready();
    await this.openTab('シフトの条件');
    await this.screen.text('最初に決めておくと、あとはほとんど直す必要がありません。').waitFor();
  }

  card(name: string): Locator {
    return this.page.getByRole('region', { name, exact: true });
  }

  // The red line of one card.
  cardError(name: string): Locator {
    return this.card(name).getByRole('alert');
  }

  get toast(): Locator {
    return this.screen.status().filter({ hasText: '保存しました' });
  }

  // --- patterns ---

  get patterns(): Locator {
    return this.card('勤務パターン');
  }

  patternField(pattern: string, column: 'の名前' | 'のはじまり' | 'のおわり' | 'の休憩'): Locator {
    return this.patterns.getByRole('textbox', { name: `${pattern}${column}`, exact: true });
  }

  async patternNames(): Promise<string[]> {
    const fields = this.patterns.getByRole('textbox', { name: /の名前$/ });
    return fields.evaluateAll((inputs) => inputs.map((input) => (input as HTMLInputElement).value));
  }

  async addPattern(): Promise<void> {
    await this.answerTo('list_patterns', () => this.pointer.click(this.patterns.getByRole('button', { name: '＋ 勤務の時間を増やす' })));
  }

  // Asks to delete a pattern; the confirmation it opens.
  async askDeletePattern(pattern: string): Promise<Locator> {
    await this.pointer.click(this.patterns.getByRole('button', { name: `${pattern}を消す` }));
    const dialog = this.screen.dialog('確かめてください');
    await dialog.waitFor();
    return dialog;
  }

  async confirm(dialog: Locator, ok: string): Promise<void> {
    await this.answerTo('delete_pattern', () => this.pointer.click(dialog.getByRole('button', { name: ok })));
  }

  // --- scheduling rules ---

  get rules(): Locator {
    return this.page.getByRole('region', { name: '曜日・時間帯に合わせたシフトの条件' });
  }

  async openRulesTab(name: string): Promise<void> {
    await this.pointer.click(this.rules.getByRole('tab', { name }));
  }

  weekdayMode(day: string): Locator {
    return this.rules.getByRole('combobox', { name: `${day}曜の設定` });
  }

  async setWeekdayMode(day: string, mode: WeekdayMode): Promise<void> {
    await this.weekdayMode(day).selectOption({ label: mode });
  }

  rangeSelect(day: string, nth: number, end: 'の始まり' | 'の終わり'): Locator {
    return this.rules.getByRole('combobox', { name: `${day}曜 ${nth}つ目${end}` });
  }

  async addRange(day: string): Promise<void> {
    const row = this.rules.locator(`[data-weekday="${'日月火水木金土'.indexOf(day)}"]`);
    await this.pointer.click(row.getByRole('button', { name: '＋ 時間帯を追加' }));
  }

  get unsavedNotice(): Locator {
    return this.rules.getByText('変更はまだ保存されていません');
  }

  get rulesSaved(): Locator {
    return this.rules.getByText('保存しました。自動作成と人数の確認に反映します。');
  }

  get rulesError(): Locator {
    return this.rules.getByRole('alert');
  }

  get saveRulesButton(): Locator {
    return this.rules.getByRole('button', { name: 'この条件を保存' });
  }

  async saveRules(): Promise<void> {
    await this.answerTo('save_scheduling_rules', () => this.pointer.click(this.saveRulesButton));
  }

  // Whether the page would ask before being unloaded now.
  async guardsUnload(): Promise<boolean> {
    return this.page.evaluate(() => {
      const event = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    });
  }

  // --- usual needs ---

  get needs(): Locator {
    return this.card('必要な人数');
  }

  needCell(role: string, pattern: string): Locator {
    return this.needs.getByRole('textbox', { name: `${role}・${pattern}`, exact: true });
  }

  async setNeed(role: string, pattern: string, count: number): Promise<void> {
    await this.needCell(role, pattern).fill(String(count));
  }

  async saveNeeds(): Promise<void> {
    await this.answerTo('save_needs', () => this.pointer.click(this.needs.getByRole('button', { name: '保存する' })));
  }
}
