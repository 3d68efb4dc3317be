// The company screen's two planning views: the help rules (travel minutes and early patterns)
// and headquarters' planning policy.

import type { Locator } from '@playwright/test';

import { CompanyPage } from './company-page';

export class CompanyPlanningPage extends CompanyPage {
  async openHelpRules(): Promise<void> {
    await this.openView('ヘルプの条件');
    await this.screen.heading('ヘルプ・全店舗共通の条件').waitFor();
  }

  async openPlanningPolicy(): Promise<void> {
    await this.openView('本部の作成条件');
    await this.screen.heading('本部のシフト作成条件').waitFor();
  }

  async setDefaultTravel(minutes: number): Promise<void> {
    await this.screen.field('通常の移動時間（分）').fill(String(minutes));
  }

  // Travel minutes of their own for two stores.
  async setPairTravel(from: string, to: string, minutes: number): Promise<void> {
    await this.screen.field('移動元の店舗').selectOption({ label: from });
    await this.screen.field('移動先の店舗').selectOption({ label: to });
    await this.screen.field('個別の移動時間').fill(String(minutes));
    await this.pointer.click(this.screen.button('追加・変更'));
  }

  // The box of one store's pattern that counts it as an early shift.
  earlyBox(store: string, pattern: RegExp): Locator {
    return this.page.getByRole('group', { name: store, exact: true }).getByRole('checkbox', { name: pattern });
  }

  // Saves the view's form and waits for the core's answer.
  async save(label: '共通の条件を保存' | '条件を保存'): Promise<void> {
    await this.answerTo('company_command', () => this.pointer.click(this.screen.button(label)));
  }

  row(name: string) {
    return {
      grade: this.screen.field(`${name}の区分`),
      canClean: this.screen.field(`${name}は清掃係ができる`),
      canClose: this.screen.field(`${name}はレジ締め係ができる`),
      jinjerId: this.screen.field(`${name}のジンジャー従業員ID`),
    };
  }

  get footer(): Locator {
    return this.screen.status().filter({ hasText: '全店舗の勤務を共通管理' });
  }
}
