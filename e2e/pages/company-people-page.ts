// The company screen's tab "職員": the list of every person of every store, the person editor,
// the paste dialog and the merge dialog.

import type { Locator } from '@playwright/test';

import { CompanyPage } from './company-page';

export class CompanyPeoplePage extends CompanyPage {
  async openPeople(): Promise<void> {
    await this.answerTo('company_command', () => this.openView('職員'));
    await this.screen.heading('職員を共通で管理').waitFor();
  }

  get list(): Locator {
    return this.page.getByRole('table');
  }

  // The rows of the list whose person is called `name` (two registrations may share it).
  rows(name: string): Locator {
    return this.list.getByRole('row').filter({ has: this.editButton(name) });
  }

  editButton(name: string): Locator {
    return this.page.getByRole('button', { name: `${name}の条件を編集`, exact: true });
  }

  async search(text: string): Promise<void> {
    await this.screen.field('職員を検索').fill(text);
  }

  // Pastes spreadsheet lines into the paste dialog and registers them at `store`.
  async pasteNames(text: string, store: string): Promise<void> {
    await this.pointer.click(this.screen.button('名簿をまとめて貼り付け'));
    const dialog = this.screen.dialog('名簿の貼り付け');
    await dialog.getByLabel('名簿', { exact: true }).fill(text);
    await dialog.getByLabel('所属店舗').selectOption({ label: store });
    await this.answerTo('company_command', () => this.pointer.click(dialog.getByRole('button', { name: 'まとめて登録' })));
    await dialog.waitFor({ state: 'detached' });
  }

  // Makes two registrations one; each is named as the dialog shows it: "name（home store）".
  async merge(keep: string, remove: string): Promise<void> {
    await this.pointer.click(this.screen.button('同じ職員としてまとめる'));
    const dialog = this.screen.dialog('職員を統合');
    await dialog.getByLabel('名前・勤務条件を残す登録').selectOption({ label: keep });
    await dialog.getByLabel('一緒にまとめる登録').selectOption({ label: remove });
    await this.answerTo('company_command', () =>
      this.pointer.click(dialog.getByRole('button', { name: '同じ職員としてまとめる' })),
    );
    await dialog.waitFor({ state: 'detached' });
  }

  // Opens the editor of the one person called `name`.
  async editPerson(name: string): Promise<Locator> {
    await this.pointer.click(this.editButton(name));
    return this.editor;
  }

  get editor(): Locator {
    return this.screen.dialog('職員の条件');
  }

  // Saves the editor's person; the answer of the core is returned whether it took it or not.
  async saveEditor(): Promise<boolean> {
    const { answer } = await this.answerTo('company_command', () =>
      this.pointer.click(this.editor.getByRole('button', { name: '条件を保存' })),
    );
    return answer.ok;
  }
}
