import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import type { SchedulingRules } from '../api/types';
import { useMonthStore } from '../state/monthStore';
import { fails, installFakeBridge } from '../test/fakeBridge';
import { RulesEditor } from './RulesEditor';
import { emptySchedulingRules } from './rulesDraft';
import { loadAnswers, seedStores } from './testStores';

const draft = () => useMonthStore.getState().schedulingDraft;
const saveButton = () => screen.getByRole('button', { name: 'この条件を保存' });

function bridge(saved: { rules: SchedulingRules | null }, save: unknown = null) {
  return installFakeBridge({
    ...loadAnswers,
    save_scheduling_rules: (args) => {
      if (save !== null) return save as never;
      saved.rules = args.rules;
      return null;
    },
    get_scheduling_rules: () => saved.rules ?? emptySchedulingRules(),
  });
}

beforeEach(() => seedStores());

describe('RulesEditor', () => {
  it('without stored rules shows every weekday on the common setting and nothing to save', () => {
    bridge({ rules: null });
    render(<RulesEditor />);
    for (const day of ['月', '火', '水', '木', '金', '土', '日']) {
      expect(screen.getByRole('combobox', { name: `${day}曜の設定` })).toHaveValue('common');
    }
    // Sunday is not an open weekday of the test store.
    expect(screen.getAllByText('10:00〜22:00')).toHaveLength(6);
    expect(screen.getByText('休業', { selector: 'span' })).toBeInTheDocument();
    expect(saveButton()).toBeDisabled();
    expect(screen.queryByText('変更はまだ保存されていません')).toBeNull();
  });

  it('one edit makes a seven-day draft; saving sends it, drops the draft and reads the rules back', async () => {
    const saved = { rules: null as SchedulingRules | null };
    const fake = bridge(saved);
    render(<RulesEditor />);
    await userEvent.selectOptions(screen.getByRole('combobox', { name: '月曜の設定' }), 'custom');
    expect(draft()?.openingHours).toEqual([null, [{ startMin: 600, endMin: 1320 }], null, null, null, null, null]);
    expect(screen.getByText('変更はまだ保存されていません')).toBeInTheDocument();
    expect(screen.getByRole('combobox', { name: '月曜 1つ目の終わり' })).toHaveDisplayValue('22:00');

    await userEvent.click(saveButton());
    expect(await screen.findByText('保存しました。自動作成と人数の確認に反映します。')).toBeInTheDocument();
    expect(fake.argsOf('save_scheduling_rules')).toEqual([{ rules: draft() ?? saved.rules }]);
    expect(draft()).toBeNull();
    expect(useMonthStore.getState().rules).toEqual(saved.rules);
    expect(fake.argsOf('get_scheduling_rules')).toHaveLength(1);
    expect(saveButton()).toBeDisabled();
  });

  it('deleting the only range of a weekday shows it closed', async () => {
    bridge({ rules: null });
    render(<RulesEditor />);
    await userEvent.selectOptions(screen.getByRole('combobox', { name: '日曜の設定' }), 'custom');
    // Sunday is shut in the test store: the range starts at 9:00–18:00; a second one follows it.
    expect(draft()?.openingHours[0]).toEqual([{ startMin: 540, endMin: 1080 }]);
    await userEvent.click(screen.getByRole('button', { name: '＋ 時間帯を追加' }));
    expect(draft()?.openingHours[0]).toEqual([
      { startMin: 540, endMin: 1080 },
      { startMin: 1140, endMin: 1320 },
    ]);
    await userEvent.click(screen.getAllByRole('button', { name: '削除' })[0]!);
    await userEvent.click(screen.getByRole('button', { name: '削除' }));
    expect(draft()?.openingHours[0]).toEqual([]);
    expect(screen.getByRole('combobox', { name: '日曜の設定' })).toHaveValue('closed');
  });

  it('a refused save shows the core sentence and keeps the draft to be corrected', async () => {
    bridge({ rules: null }, fails('時間帯が重なっています'));
    render(<RulesEditor />);
    await userEvent.selectOptions(screen.getByRole('combobox', { name: '火曜の設定' }), 'custom');
    const kept = draft();
    await userEvent.click(saveButton());
    expect(await screen.findByRole('alert')).toHaveTextContent('時間帯が重なっています');
    expect(draft()).toBe(kept);
    expect(screen.getByText('変更はまだ保存されていません')).toBeInTheDocument();
    expect(screen.queryByText(/保存しました/)).toBeNull();
    expect(saveButton()).toBeEnabled();
  });

  it.each([
    ['a band total', { startMin: 540, endMin: 600, total: 1.5 }],
    ['a role count', { startMin: 540, endMin: 600, total: 2, roles: [{ roleId: 1, count: 0.5 }] }],
  ])('names the head count when %s has a fraction, and sends nothing', async (_what, band) => {
    const fake = bridge({ rules: null });
    const rules = emptySchedulingRules();
    useMonthStore.setState({ schedulingDraft: { ...rules, weekdayNeeds: Array.from({ length: 7 }, (_, day) => (day === 2 ? [band] : null)) } });
    render(<RulesEditor />);
    await userEvent.click(saveButton());
    expect(await screen.findByRole('alert')).toHaveTextContent('必要人数は、小数点を使わずに入れてください');
    expect(fake.argsOf('save_scheduling_rules')).toEqual([]);
  });

  it('keeps an edit made while the save runs as the new draft', async () => {
    let release: () => void = () => undefined;
    const fake = installFakeBridge({ ...loadAnswers, get_scheduling_rules: emptySchedulingRules() });
    fake.set('save_scheduling_rules', () => null);
    render(<RulesEditor />);
    await userEvent.selectOptions(screen.getByRole('combobox', { name: '水曜の設定' }), 'closed');
    // Hold the save until a second edit has been made.
    const gate = new Promise<void>((resolve) => (release = resolve));
    fake.set('save_scheduling_rules', (() => gate.then(() => null)) as never);
    await userEvent.click(saveButton());
    expect(screen.getByRole('button', { name: '保存しています…' })).toBeDisabled();
    await userEvent.selectOptions(screen.getByRole('combobox', { name: '木曜の設定' }), 'closed');
    const later = draft();
    await act(async () => release());
    await screen.findByText('この条件を保存');
    expect(fake.argsOf('save_scheduling_rules')[0]!.rules.openingHours[4]).toBeNull();
    expect(draft()).toBe(later);
    expect(later?.openingHours[4]).toEqual([]);
    expect(screen.getByText('変更はまだ保存されていません')).toBeInTheDocument();
  });

  it('outlives the card: leaving the tab and coming back shows the draft again', async () => {
    bridge({ rules: null });
    const first = render(<RulesEditor />);
    await userEvent.selectOptions(screen.getByRole('combobox', { name: '土曜の設定' }), 'closed');
    first.unmount();
    render(<RulesEditor />);
    expect(screen.getByRole('combobox', { name: '土曜の設定' })).toHaveValue('closed');
    expect(screen.getByText('変更はまだ保存されていません')).toBeInTheDocument();
  });

  it('reverting drops the draft and hides the revert button', async () => {
    const stored = { ...emptySchedulingRules(), pairs: [{ staffA: 3, staffB: 7, sameDay: true }] };
    seedStores({ rules: stored });
    bridge({ rules: stored });
    render(<RulesEditor />);
    await userEvent.click(screen.getByRole('tab', { name: '同時勤務を避ける' }));
    await userEvent.click(screen.getByRole('button', { name: '青木 ・ 佐藤を解除' }));
    expect(draft()?.pairs).toEqual([]);
    await userEvent.click(screen.getByRole('button', { name: '保存前の状態に戻す' }));
    expect(draft()).toBeNull();
    expect(screen.queryByRole('button', { name: '保存前の状態に戻す' })).toBeNull();
    expect(screen.getByText('青木 ・ 佐藤')).toBeInTheDocument();
  });

  it('guards the page unload while a draft is there and the card is shown, and only then', async () => {
    bridge({ rules: null });
    const unloadCancelled = () => {
      const event = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    const view = render(<RulesEditor />);
    expect(unloadCancelled()).toBe(false);
    await userEvent.selectOptions(screen.getByRole('combobox', { name: '金曜の設定' }), 'closed');
    expect(unloadCancelled()).toBe(true);
    view.unmount();
    expect(unloadCancelled()).toBe(false);
  });

  it('refuses a second pair of the same two staff, whatever its scope', async () => {
    bridge({ rules: null });
    render(<RulesEditor />);
    await userEvent.click(screen.getByRole('tab', { name: '同時勤務を避ける' }));
    const add = async (a: string, b: string, scope: string) => {
      await userEvent.selectOptions(screen.getByRole('combobox', { name: '1人目' }), a);
      await userEvent.selectOptions(screen.getByRole('combobox', { name: '2人目' }), b);
      await userEvent.selectOptions(screen.getByRole('combobox', { name: '避け方' }), scope);
      await userEvent.click(screen.getByRole('button', { name: '組み合わせを追加' }));
    };
    await add('佐藤', '青木', '勤務時間が重ならない');
    expect(draft()?.pairs).toEqual([{ staffA: 3, staffB: 7, sameDay: false }]);
    // The second choice is cleared after adding, and never offers the first.
    expect(screen.getByRole('combobox', { name: '2人目' })).toHaveValue('');
    expect(within(screen.getByRole('combobox', { name: '2人目' })).queryByRole('option', { name: '佐藤' })).toBeNull();
    await add('青木', '佐藤', '同じ日に出勤しない');
    expect(screen.getByRole('alert')).toHaveTextContent('その組み合わせは登録済みです');
    expect(draft()?.pairs).toHaveLength(1);
  });

  it('offers break starts inside the pattern and shows the automatic one until one is chosen', async () => {
    bridge({ rules: null });
    render(<RulesEditor />);
    await userEvent.click(screen.getByRole('tab', { name: '休憩・勤務後の休み' }));
    const select = screen.getByRole('combobox', { name: '早番の休憩の開始' });
    const options = within(select).getAllByRole('option').map((o) => o.textContent);
    expect([options[0], options.at(-1), options.length]).toEqual(['9:00', '17:00', 33]);
    expect(select).toHaveDisplayValue('13:00');
    expect(screen.getByText('（中ほどに自動設定）')).toBeInTheDocument();
    expect(screen.getByText('休憩なし')).toBeInTheDocument();

    await userEvent.selectOptions(select, '12:00');
    expect(draft()?.patternRules).toEqual([{ patternId: 1, breakStartMin: 720, restAfter: 'none' }]);
    expect(screen.queryByText('（中ほどに自動設定）')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: '休憩開始を自動設定に戻す' }));
    expect(draft()?.patternRules).toEqual([{ patternId: 1, breakStartMin: null, restAfter: 'none' }]);
    await userEvent.click(screen.getByRole('button', { name: 'この追加設定を解除' }));
    expect(draft()?.patternRules).toEqual([]);
  });

  it('ticks a weekday to time bands from its hours, copies it to the workdays and marks them', async () => {
    bridge({ rules: null });
    render(<RulesEditor />);
    await userEvent.click(screen.getByRole('tab', { name: '時間帯ごとの人数' }));
    await userEvent.click(screen.getByRole('checkbox', { name: '月曜の人数を時間帯で指定する' }));
    expect(draft()?.weekdayNeeds[1]).toEqual([{ startMin: 600, endMin: 1320, total: 1, roles: [] }]);
    await userEvent.clear(screen.getByRole('spinbutton', { name: '月曜 1つ目の時間帯のキッチン' }));
    await userEvent.type(screen.getByRole('spinbutton', { name: '月曜 1つ目の時間帯のキッチン' }), '3');
    expect(draft()?.weekdayNeeds[1]?.[0]).toMatchObject({ total: 3, roles: [{ roleId: 2, count: 3 }] });
    await userEvent.click(screen.getByRole('button', { name: 'この人数を月〜金にも使う' }));
    expect(draft()?.weekdayNeeds.map((n) => n?.[0]?.total ?? null)).toEqual([null, 3, 3, 3, 3, 3, null]);
    expect(screen.getByRole('button', { name: '金 ●' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '土' })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('checkbox', { name: '月曜の人数を時間帯で指定する' }));
    expect(draft()?.weekdayNeeds[1]).toBeNull();
    expect(screen.getByText('下の「必要な人数」で設定した、勤務パターンごとの人数を使います。')).toBeInTheDocument();
  });

  it('applies a profile to a date as a copy and lists the dates of that month', async () => {
    bridge({ rules: null });
    render(<RulesEditor />);
    await userEvent.click(screen.getByRole('tab', { name: '人数パターン・日付指定' }));
    await userEvent.click(screen.getByRole('button', { name: '＋ 人数パターンを作る' }));
    const made = draft()!.profiles[0]!;
    expect(made.name).toBe('人数パターン1');
    expect(screen.getByLabelText('日付')).toHaveValue('2027-01-01');
    await userEvent.selectOptions(screen.getByRole('combobox', { name: '使う人数' }), '人数パターン1');
    await userEvent.click(screen.getByRole('button', { name: 'この日に適用' }));
    expect(draft()!.dateNeeds).toEqual([{ date: '2027-01-01', profileId: made.id, profileName: '人数パターン1', needs: made.needs }]);
    expect(draft()!.dateNeeds[0]!.needs).not.toBe(made.needs);
    const summaries = [...document.querySelectorAll('summary')].map((s) => s.textContent);
    expect(summaries).toEqual(['人数パターン1', '2027-01-01\u3000人数パターン1']);
    await userEvent.click(screen.getByRole('button', { name: '日付指定を解除して曜日の人数に戻す' }));
    expect(draft()!.dateNeeds).toEqual([]);
  });
});
