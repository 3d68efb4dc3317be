// The first-run set-up that a store below step 9 shows instead of the tabs.

import type { Locator } from '@playwright/test';

import { BasePage } from './base-page';
import { StaffPage } from './staff-page';

export class SetupPage extends BasePage {
  async ready(): Promise<void> {
    await this.screen.heading('はじめの設定').waitFor();
  }

  // "n / 4" in the head; absent on the ready step.
  counter(): Locator {
    return this.page.getByText(/^\d \/ 4$/);
  }

  lead(): Locator {
    return this.page.getByRole('heading', { level: 2 });
  }

  error(): Locator {
    return this.screen.alert();
  }

  async nameStore(name: string): Promise<void> {
    await this.screen.field('お店の名前').fill(name);
  }

  async closeOn(...weekdays: string[]): Promise<void> {
    const row = this.page.getByRole('group', { name: 'お休みの曜日' });
    for (const day of weekdays) await row.getByRole('button', { name: day, exact: true }).click();
  }

  async openingHours(from: string, to: string): Promise<void> {
    await this.screen.field('営業時間（から）').fill(from);
    await this.screen.field('営業時間（まで）').fill(to);
  }

  async needOf(role: string, count: number): Promise<void> {
    await this.page.getByRole('spinbutton', { name: role }).fill(String(count));
  }

  // "次へ", waiting until the step saved and moved.
  async next(): Promise<void> {
    await this.answerTo('set_setup_step', () => this.screen.button('次へ').click());
  }

  async back(): Promise<void> {
    await this.answerTo('set_setup_step', () => this.screen.button('戻る').click());
  }

  // Adds one person through the staff form the set-up opens.
  async addStaff(name: string, roles: string[] = []): Promise<void> {
    await this.screen.button('＋ スタッフを追加する').click();
    const form = new StaffPage(this.page, this.face);
    await form.form.waitFor();
    await form.typeName(name);
    for (const role of roles) await form.tickRole(role);
    await this.answerTo('list_staff', () => form.pressSave());
    await form.form.waitFor({ state: 'detached' });
  }

  async makeFirstRosterNow(month: number): Promise<void> {
    await this.answerTo('set_setup_step', () => this.screen.button(`${month}月のシフトを作る`).click());
  }
}
