// The staff tab: the list of people and the form in which one is added or changed.

import type { Locator } from '@playwright/test';

import { BasePage } from './base-page';

export class StaffPage extends BasePage {
  async open(): Promise<this> {
    await this.page.goto(this.face.address);
    await this.screen.tab('スタッフ').click();
    await this.ready();
    return this;
  }

  async ready(): Promise<void> {
    await this.screen.field('退職した人も見る').waitFor();
  }

  get form(): Locator {
    return this.screen.dialog(/スタッフを追加する|スタッフの情報を直す/);
  }

  get question(): Locator {
    return this.screen.dialog('確かめてください');
  }

  // The list's row of one person.
  row(name: string): Locator {
    return this.page.getByRole('row').filter({ hasText: `${name}さん` });
  }

  count(): Locator {
    return this.page.getByText(/^スタッフ　\d+人$/);
  }

  async startAdding(): Promise<void> {
    await this.screen.button('＋ スタッフを追加する').first().click();
    await this.form.waitFor();
  }

  async openPerson(name: string): Promise<void> {
    await this.row(name).click();
    await this.form.waitFor();
  }

  async typeName(name: string): Promise<void> {
    await this.form.getByLabel('名前', { exact: true }).fill(name);
  }

  async tickRole(role: string): Promise<void> {
    await this.form.getByLabel(role, { exact: true }).check();
  }

  async chooseEmployment(label: string): Promise<void> {
    await this.form.getByLabel(label, { exact: true }).check();
  }

  async openDetails(): Promise<void> {
    const toggle = this.form.getByRole('button', { name: /くわしい条件を決める/ });
    if ((await toggle.getAttribute('aria-expanded')) !== 'true') await toggle.click();
  }

  async fillDetail(label: string, value: string): Promise<void> {
    await this.openDetails();
    await this.form.getByLabel(label, { exact: true }).fill(value);
  }

  async setBirthday(year: string, month: string, day: string): Promise<void> {
    await this.fillDetail('生年月日の年', year);
    await this.fillDetail('生年月日の月', month);
    await this.fillDetail('生年月日の日', day);
  }

  async chooseStatus(label: '在籍' | '休職' | '退職'): Promise<void> {
    await this.openDetails();
    await this.form.getByRole('radiogroup', { name: 'いまの状態' }).getByLabel(label, { exact: true }).check();
  }

  // Presses the form's primary button ("追加する" or "保存する").
  async pressSave(): Promise<void> {
    await this.form.getByRole('button', { name: /^(追加する|保存する)$/ }).click();
  }

  // Saves and waits for the core's answer and the form to close.
  async save(): Promise<void> {
    await this.answerTo('list_staff', () => this.pressSave());
    await this.form.waitFor({ state: 'detached' });
  }

  async confirm(): Promise<void> {
    await this.question.getByRole('button', { name: 'この操作を続ける' }).click();
  }

  formError(): Locator {
    return this.form.getByRole('alert');
  }
}
