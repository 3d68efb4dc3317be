import type { CommandArgs } from '../api/commands';
import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { getStore } from '../api/commands';
import type { Issue, Snapshot } from '../api/types';
import { testStore } from '../conditions/testStores';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { useStaffStore } from '../state/staffStore';
import { fails, installFakeBridge, type FakeTable } from '../test/fakeBridge';
import { CompanyScreen } from './CompanyScreen';
import { snapshotOf, storeView } from './testSnapshot';

const t = texts.company;
const rules = { openingHours: [], weekdayNeeds: [], profiles: [], dateNeeds: [], pairs: [], patternRules: [] };

type Sent = { op: string; year: number; month: number; payload: Record<string, unknown>; revision: number | null };

function start(snapshot: Snapshot, extra: FakeTable = {}) {
  const fake = installFakeBridge({
    company_command: (args: CommandArgs<'company_command'>) => {
      const { op } = args as Sent;
      if (op === 'snapshot') return snapshot as never;
      return { ...snapshot, revision: (args.revision ?? 0) + 1 } as never;
    },
    open_manual: null,
    ...extra,
  });
  const sent = () => fake.argsOf('company_command') as unknown as Sent[];
  render(<CompanyScreen />);
  return { fake, sent };
}

const tab = (name: string | RegExp) => screen.getByRole('button', { name });
const chips = () => within(screen.getByRole('group', { name: t.chipsLabel })).getAllByRole('checkbox');

beforeEach(() => {
  useMonthStore.setState(useMonthStore.getInitialState(), true);
  useStaffStore.setState(useStaffStore.getInitialState(), true);
  useMonthStore.setState({ year: 2027, month: 1 });
});

describe('the company screen', () => {
  it('selects the first four of six stores, and again after a reload once none is ticked', async () => {
    const stores = ['一', '二', '三', '四', '五', '六'].map((n, i) => storeView(i + 1, `${n}号店`));
    const { sent } = start(snapshotOf({ stores }));
    await screen.findByText(t.yearMonth(2027, 1));
    expect(sent()[0]).toEqual({ op: 'snapshot', year: 2027, month: 1, payload: {}, revision: null });
    expect(chips().map((c) => (c as HTMLInputElement).checked)).toEqual([true, true, true, true, false, false]);

    for (const chip of chips().slice(0, 4)) await userEvent.click(chip);
    expect(screen.getByRole('button', { name: t.generate })).toBeDisabled();
    await userEvent.click(tab(t.tabs.issues));
    await waitFor(() => expect(chips().filter((c) => (c as HTMLInputElement).checked)).toHaveLength(4));
    expect(sent().map((s) => s.op)).toEqual(['snapshot', 'snapshot']);
  });

  it('asks before undoing with the newest history label, then sends the entry and the held revision', async () => {
    const history = [
      { id: 12, label: 'シフトを自動作成', madeAt: '2027-01-02 10:00:00' },
      { id: 11, label: '勤務を変更', madeAt: '2027-01-02 09:00:00' },
    ];
    const { sent } = start(snapshotOf({ history }));
    await userEvent.click(await screen.findByRole('button', { name: t.undo }));
    const dialog = screen.getByRole('dialog', { name: t.undoTitle });
    expect(dialog).toHaveTextContent(t.undoBody('シフトを自動作成'));
    await userEvent.click(within(dialog).getByRole('button', { name: t.confirmRun }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(sent().at(-1)).toEqual({ op: 'undo', year: 2027, month: 1, payload: { id: 12 }, revision: 4 });
  });

  it('disables undo with an empty history', async () => {
    start(snapshotOf());
    expect(await screen.findByRole('button', { name: t.undo })).toBeDisabled();
  });

  it('shows a stale refusal as the screen\'s error, closes the confirmation and keeps the revision', async () => {
    const snapshot = snapshotOf();
    const { fake, sent } = start(snapshot);
    await screen.findByText(t.yearMonth(2027, 1));
    fake.set('company_command', (args: CommandArgs<'company_command'>) =>
      (args as Sent).op === 'snapshot' ? (snapshot as never) : fails('別の操作で内容が変わりました。画面を読み直してください'),
    );
    await userEvent.click(screen.getByRole('button', { name: t.generate }));
    await userEvent.click(screen.getByRole('button', { name: t.confirmRun }));
    expect(await screen.findByRole('alert')).toHaveTextContent('別の操作で内容が変わりました。画面を読み直してください');
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(sent().at(-1)).toMatchObject({ op: 'generate', payload: { storeIds: [1, 2] }, revision: 4 });
    await userEvent.click(screen.getByRole('button', { name: t.carry }));
    await userEvent.click(screen.getByRole('button', { name: t.confirmRun }));
    expect(sent().at(-1)).toMatchObject({ op: 'carry', revision: 4 });

    // The sentence asks for the screen to be read again, and the button beside it does so, on the
    // month in view; the fresh revision goes with the next operation.
    fake.set('company_command', (args: CommandArgs<'company_command'>) =>
      (args as Sent).op === 'snapshot' ? ({ ...snapshot, revision: 9 } as never) : ({ ...snapshot, revision: 10 } as never),
    );
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    await userEvent.click(within(await screen.findByRole('alert')).getByRole('button', { name: '画面を読み直す' }));
    await waitFor(() => expect(screen.queryByRole('alert')).not.toBeInTheDocument());
    expect(sent().at(-1)).toMatchObject({ op: 'snapshot', year: 2027, month: 1 });
    await userEvent.click(screen.getByRole('button', { name: t.carry }));
    await userEvent.click(screen.getByRole('button', { name: t.confirmRun }));
    await waitFor(() => expect(sent().at(-1)).toMatchObject({ op: 'carry', revision: 9 }));
  });

  it('lists the issues of the selected stores and those of no store, with the count of all on the tab', async () => {
    const issue = (over: Partial<Issue>): Issue => ({
      kind: 'constraint',
      message: '',
      date: null,
      personId: null,
      storeId: null,
      dutyId: null,
      ...over,
    });
    const people = [{ ...snapshotOf().people[0], staff: { id: 9, name: '青木' } } as never];
    start(
      snapshotOf({
        people,
        issues: [
          issue({ kind: 'shortage', message: '昼が1人足りません', date: '2027-01-05', storeId: 1 }),
          issue({ message: '駅前店の勤務が重なっています', storeId: 2, personId: 9, date: '2027-01-31' }),
          issue({ message: '全店舗の上限を超えています', personId: 9 }),
        ],
      }),
    );
    await userEvent.click(await screen.findByRole('button', { name: `${t.tabs.issues} 3` }));
    const rows = () => screen.queryAllByRole('listitem').map((li) => li.textContent);
    await waitFor(() => expect(rows()).toHaveLength(3));
    expect(rows()).toEqual([
      '01/05本店不足昼が1人足りません',
      '01/31駅前店青木勤務条件駅前店の勤務が重なっています',
      '青木勤務条件全店舗の上限を超えています',
    ]);
    for (const chip of chips()) await userEvent.click(chip);
    expect(rows()).toEqual(['青木勤務条件全店舗の上限を超えています']);
  });

  it('goes no further than December 2100 and loads the new month otherwise', async () => {
    useMonthStore.setState({ year: 2100, month: 11 });
    const { sent } = start(snapshotOf());
    await userEvent.click(await screen.findByRole('button', { name: t.nextMonthLabel }));
    await screen.findByText(t.yearMonth(2100, 12));
    await waitFor(() => expect(sent()).toHaveLength(2));
    await userEvent.click(screen.getByRole('button', { name: t.nextMonthLabel }));
    expect(screen.getByText(t.yearMonth(2100, 12))).toBeInTheDocument();
    expect(sent().map((s) => [s.year, s.month])).toEqual([
      [2100, 11],
      [2100, 12],
    ]);
  });

  it('offers a reload and the backups when the first snapshot fails', async () => {
    const { fake } = start(snapshotOf(), {
      company_command: fails('複数店舗のデータを読み込めません。控えから戻してください'),
      list_auto_backups: [],
    });
    expect(await screen.findByRole('alert')).toHaveTextContent('複数店舗のデータを読み込めません。控えから戻してください');
    fake.set('company_command', snapshotOf() as never);
    await userEvent.click(screen.getByRole('button', { name: t.reload }));
    expect(await screen.findByText(t.yearMonth(2027, 1))).toBeInTheDocument();
  });

  it('serves the conditions tab from the chosen store, one command after another, and keeps a draft from being left', async () => {
    const store2 = { ...testStore, name: '駅前店' };
    let revision = 4;
    const { sent } = start(snapshotOf(), {
      company_command: (args: CommandArgs<'company_command'>) => {
        const { op, payload } = args as Sent;
        if (op === 'snapshot') return snapshotOf({ revision }) as never;
        if (op !== 'config') return fails('その操作は使用できません');
        if (args.revision !== revision) return fails('別の操作で内容が変わりました。画面を読み直してください');
        const replies: Record<string, unknown> = {
          get_store: payload.storeId === 2 ? store2 : testStore,
          list_patterns: [],
          list_coverage_groups: [],
          list_calendar: [],
          list_wishes: [],
          build_plan_input: { year: 2027, month: 1, days: [], roles: [], patterns: [], needs: [], rules },
          get_scheduling_rules: rules,
          list_roles: [],
          list_staff: [],
          get_needs: [],
        };
        return { value: replies[payload.method as string] ?? null, revision } as never;
      },
    });
    await screen.findByText(t.yearMonth(2027, 1));
    await userEvent.click(tab(t.tabs.conditions));
    expect(await screen.findByDisplayValue(testStore.name)).toBeInTheDocument();
    // The nine loads of the month and staff stores come first; the cards read more once shown.
    const configs = sent()
      .filter((s) => s.op === 'config')
      .slice(0, 9);
    expect(configs.map((s) => s.payload.method).sort()).toEqual(
      [
        'build_plan_input',
        'get_scheduling_rules',
        'get_store',
        'list_calendar',
        'list_coverage_groups',
        'list_patterns',
        'list_roles',
        'list_staff',
        'list_wishes',
      ].sort(),
    );
    expect(configs.every((s) => s.payload.storeId === 1 && s.revision === 4)).toBe(true);

    await userEvent.selectOptions(screen.getByRole('combobox', { name: t.configStoreCard }), '2');
    // The store's name in the choice and in the store card of the conditions screen.
    await waitFor(() => expect(screen.getAllByDisplayValue('駅前店')).toHaveLength(2));
    expect(sent().filter((s) => s.op === 'config' && s.payload.storeId === 2).length).toBeGreaterThanOrEqual(9);

    useMonthStore.getState().setSchedulingDraft(rules);
    await userEvent.selectOptions(screen.getByRole('combobox', { name: t.configStoreCard }), '1');
    expect(screen.getByRole('alert')).toHaveTextContent(t.storeSwitchDraft);
    await userEvent.click(tab(t.tabs.issues));
    expect(screen.getByRole('alert')).toHaveTextContent(t.switchConditions);
    await userEvent.click(screen.getByRole('button', { name: t.prevMonthLabel }));
    expect(screen.getByRole('alert')).toHaveTextContent(t.monthConditions);
    expect(tab(t.tabs.conditions)).toHaveAttribute('aria-current', 'page');
  });

  it('hands the store-level commands back to the core once the screen goes', async () => {
    const { fake } = start(snapshotOf(), { get_store: testStore });
    await screen.findByText(t.yearMonth(2027, 1));
    cleanup();
    await expect(getStore()).resolves.toEqual(testStore);
    expect(fake.calls.at(-1)?.name).toBe('get_store');
  });

  it('adds a store from a template and keeps the dialog open with the refusal on failure', async () => {
    const { fake, sent } = start(snapshotOf());
    await userEvent.click(await screen.findByRole('button', { name: t.addStoreChip }));
    const dialog = screen.getByRole('dialog', { name: t.addStoreTitle });
    await userEvent.click(within(dialog).getByRole('button', { name: t.addStoreOk }));
    expect(sent().filter((s) => s.op === 'add_store')).toHaveLength(0);

    fake.set('company_command', (args: CommandArgs<'company_command'>) =>
      (args as Sent).op === 'snapshot' ? (snapshotOf() as never) : fails('同じ名前の店舗があります'),
    );
    await userEvent.type(within(dialog).getByLabelText(t.addStoreName), '本店');
    await userEvent.selectOptions(within(dialog).getByLabelText(t.addStoreTemplate), '2');
    await userEvent.click(within(dialog).getByRole('button', { name: t.addStoreOk }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('同じ名前の店舗があります');
    expect(sent().at(-1)).toMatchObject({ op: 'add_store', payload: { name: '本店', templateId: 2 }, revision: 4 });

    fake.set('company_command', (args: CommandArgs<'company_command'>) => ({ ...snapshotOf(), revision: ((args as Sent).revision ?? 4) + 1 }) as never);
    await userEvent.click(within(dialog).getByRole('button', { name: t.addStoreOk }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
  });
});
