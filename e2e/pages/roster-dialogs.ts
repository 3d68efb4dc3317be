// The roster tab's dialogs as the manager uses them: made, carried over, checked, wishes entered,
// backups put back, saved and printed.

import { expect, type Locator, type Page } from '@playwright/test';

import { makingTimeoutMs, type BrowserFace } from '../harness/program';
import { BasePage } from './base-page';

export class RosterDialogs extends BasePage {
  constructor(page: Page, face: BrowserFace) {
    super(page, face);
  }

  override async ready(): Promise<void> {
    await expect(this.screen.button('保存・印刷する')).toBeVisible();
  }

  // The toolbar comes before the getting-started banner, which offers the same "シフトを作る".
  toolbarButton(name: string | RegExp): Locator {
    return this.page.getByRole('button', { name, exact: typeof name === 'string' }).first();
  }

  // The toolbar's concerns button reads "⚠ 気になるところ N".
  concernsButton(): Locator {
    return this.page.getByRole('button', { name: /気になるところ \d+$/ });
  }

  async toolbarConcernCount(): Promise<number> {
    const text = (await this.concernsButton().textContent()) ?? '';
    return Number(/(\d+)\s*$/.exec(text)?.[1] ?? NaN);
  }

  cell(staffId: number, dayIndex: number): Locator {
    return this.page.locator(`[data-cell="${staffId}-${dayIndex}"]`);
  }

  // Every day cell of the grid that holds a pattern's mark.
  filledCells(): Locator {
    return this.page.locator('[data-cell]').filter({ hasText: /^(早|遅|通)$/ });
  }

  dialog(name: string | RegExp): Locator {
    return this.screen.dialog(name);
  }

  // Makes the shown month through the make dialog and waits for its result.
  async makeRoster(): Promise<Locator> {
    await this.pointer.click(this.toolbarButton('シフトを作る'));
    const dialog = this.dialog('シフトを作る');
    await expect(dialog).toContainText('のシフトを作ります');
    await this.pointer.click(dialog.getByRole('button', { name: 'シフトを作る', exact: true }));
    return dialog;
  }

  // Makes the month, waits for the result and closes the dialog with Escape.
  async makeRosterAndClose(): Promise<void> {
    const dialog = await this.makeRoster();
    await expect(dialog).toContainText('のシフトができました', { timeout: makingTimeoutMs });
    await this.keyboard.escape();
    await expect(dialog).toBeHidden();
  }

  async openConcerns(): Promise<Locator> {
    await this.pointer.click(this.concernsButton());
    return this.dialog(/^気になるところ（\d+(?:つ|個)）$/);
  }

  async openWishes(): Promise<Locator> {
    await this.pointer.click(this.toolbarButton('休みの希望を入れる'));
    const dialog = this.dialog('休みの希望を入れる');
    await expect(dialog).toBeVisible();
    return dialog;
  }

  wishCell(staffId: number, dayIndex: number): Locator {
    return this.page.locator(`[data-wish-cell="${staffId}-${dayIndex}"]`);
  }

  async openBackups(): Promise<Locator> {
    await this.pointer.click(this.toolbarButton('↩ 作る前に戻す'));
    const dialog = this.dialog('作り直す前のシフトに戻す');
    await expect(dialog).toBeVisible();
    return dialog;
  }

  async openSavePrint(): Promise<Locator> {
    await this.pointer.click(this.toolbarButton('保存・印刷する'));
    const dialog = this.dialog('シフト表を保存・印刷する');
    await expect(dialog.locator('img')).toBeVisible();
    return dialog;
  }

  // The in-page save dialog of the browser face: type the place, or cancel.
  async answerSaveDialog(path: string | null): Promise<void> {
    const fileDialog = this.dialog('保存する場所を決める');
    await expect(fileDialog).toBeVisible();
    if (path === null) {
      await this.pointer.click(fileDialog.getByRole('button', { name: 'やめる' }));
      return;
    }
    await fileDialog.getByLabel('保存する場所とファイルの名前').fill(path);
    await this.pointer.click(fileDialog.getByRole('button', { name: '保存する', exact: true }));
  }
}
