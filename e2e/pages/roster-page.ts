// The roster tab: the month's grid, its cell popover, the toolbar and the status bar.

import { expect, type Locator } from '@playwright/test';

import { BasePage } from './base-page';

export class RosterPage extends BasePage {
  // Ready once the grid has drawn its header row for the loaded staff.
  async ready(): Promise<void> {
    await expect(this.grid).toBeVisible();
    await expect(this.page.getByRole('columnheader', { name: /^名前（\d+人）$/ })).toBeVisible();
  }

  get grid(): Locator {
    return this.page.getByTestId('roster-grid');
  }

  cell(staffId: number, dayIndex: number): Locator {
    return this.page.locator(`[data-cell="${staffId}-${dayIndex}"]`);
  }

  // The popover of the cell that was clicked: it is the dialog headed by a person's name.
  get popover(): Locator {
    return this.page.getByRole('dialog', { name: /さん\s+\d+月\d+日/ });
  }

  get monthLabel(): Locator {
    return this.page.getByText(/^\d{4}年 \d{1,2}月$/);
  }

  async ownRows(label: '出る人数' | '必要な人数'): Promise<string[]> {
    const row = this.page.getByRole('row', { name: new RegExp(`^${label}`) });
    const cells = await row.getByRole('cell').allTextContents();
    return cells.slice(0, -1);
  }

  async openCell(staffId: number, dayIndex: number): Promise<Locator> {
    await this.pointer.click(this.cell(staffId, dayIndex));
    await expect(this.popover).toBeVisible();
    return this.popover;
  }

  // Picks an item of the open popover and waits until the core has taken the write.
  async pickInPopover(name: string | RegExp): Promise<void> {
    await this.answerTo('set_assignment', () => this.pointer.click(this.popover.getByRole('button', { name })));
  }

  async makeRest(staffId: number, dayIndex: number): Promise<void> {
    await this.openCell(staffId, dayIndex);
    await this.pickInPopover('休みにする');
  }

  async choosePattern(staffId: number, dayIndex: number, pattern: string): Promise<void> {
    await this.openCell(staffId, dayIndex);
    await this.pickInPopover(new RegExp(`^${pattern}`));
  }

  // Types own times into the open cell's popover and applies them; what is written is for the
  // caller to wait on.
  async typeOwnTimes(staffId: number, dayIndex: number, from: string, to: string): Promise<void> {
    const popover = await this.openCell(staffId, dayIndex);
    await this.pointer.click(popover.getByRole('button', { name: '時間を自分で決める' }));
    await popover.getByLabel('はじまり').fill(from);
    await popover.getByLabel('おわり').fill(to);
    await this.pointer.click(popover.getByRole('button', { name: 'この時間にする' }));
  }

  async undo(): Promise<void> {
    await this.pointer.click(this.screen.button('↩ 元に戻す'));
  }

  async prevMonth(): Promise<void> {
    await this.pointer.click(this.screen.button('◀ 前月'));
  }

  async nextMonth(): Promise<void> {
    await this.pointer.click(this.screen.button('翌月 ▶'));
  }
}
