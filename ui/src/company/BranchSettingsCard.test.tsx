import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { CommandArgs } from '../api/commands';
import type { LegalSettings } from '../api/types';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { useStaffStore } from '../state/staffStore';
import { installFakeBridge } from '../test/fakeBridge';
import { BranchSettingsCard } from './BranchSettingsCard';
import { CompanyScreen } from './CompanyScreen';
import { snapshotOf, storeView } from './testSnapshot';

const b = texts.companyBranch;
const settings: LegalSettings = { nightFromMin: 1320, nightToMin: 1740, rateOvertime: 0.25 };

function card(locked = false) {
  const onSaved = vi.fn(async () => undefined);
  const onDirty = vi.fn();
  const view = storeView(2, '駅前店');
  view.store = { ...view.store, costLocked: locked };
  render(<BranchSettingsCard store={view} onSaved={onSaved} onDirty={onDirty} />);
  return { onSaved, onDirty, lastDirty: () => onDirty.mock.calls.at(-1)?.[0] };
}

const field = (name: string) => screen.getByLabelText(name);

async function retype(name: string, text: string) {
  await userEvent.clear(field(name));
  await userEvent.type(field(name), text);
}

describe('BranchSettingsCard', () => {
  it.each([
    ['22:00', '5:00', ['1320', '1740'], '翌5:00'],
    ['22:00', '翌5:00', ['1320', '1740'], '翌5:00'],
    ['0:00', '6:00', ['0', '360'], '6:00'],
  ])('saves night hours %s to %s as %j and shows them again as clock texts', async (from, to, pair, shownTo) => {
    const fake = installFakeBridge({ get_legal_settings: settings, save_legal_settings: null });
    const { onSaved, lastDirty } = card();
    await waitFor(() => expect(field(b.nightToLabel)).toHaveValue('翌5:00'));
    expect(field(b.nightFromLabel)).toHaveValue('22:00');
    await retype(b.nightFromLabel, from);
    await retype(b.nightToLabel, to);
    await userEvent.click(screen.getByRole('button', { name: b.nightSave }));
    expect(await screen.findByText(b.nightSaved)).toBeInTheDocument();
    expect(fake.argsOf('save_legal_settings')).toEqual([
      {
        pairs: [
          ['night_from_min', pair[0]],
          ['night_to_min', pair[1]],
        ],
      },
    ]);
    expect(field(b.nightToLabel)).toHaveValue(shownTo);
    expect(onSaved).toHaveBeenCalledTimes(1);
    expect(lastDirty()).toBe(false);
  });

  it('refuses night hours it cannot read, and puts back the saved ones', async () => {
    const fake = installFakeBridge({ get_legal_settings: settings, save_legal_settings: null });
    const { onDirty, lastDirty } = card();
    await waitFor(() => expect(field(b.nightFromLabel)).toHaveValue('22:00'));
    await retype(b.nightFromLabel, '22時');
    expect(lastDirty()).toBe(true);
    await userEvent.click(screen.getByRole('button', { name: b.nightSave }));
    expect(screen.getByRole('alert')).toHaveTextContent(texts.check.timeShape);
    expect(fake.argsOf('save_legal_settings')).toEqual([]);
    await userEvent.click(screen.getByRole('button', { name: b.nightRevert }));
    expect(field(b.nightFromLabel)).toHaveValue('22:00');
    expect(onDirty).toHaveBeenLastCalledWith(false);
  });

  it('sets a PIN only from 4 characters after trimming, sends it as typed and reloads the snapshot', async () => {
    const fake = installFakeBridge({ get_legal_settings: settings, set_cost_lock: null });
    const { onSaved, lastDirty } = card();
    const set = screen.getByRole('button', { name: b.pinSave });
    await userEvent.type(field(b.pinFieldLabel), ' 12 3 ');
    expect(lastDirty()).toBe(true);
    await userEvent.clear(field(b.pinFieldLabel));
    await userEvent.type(field(b.pinFieldLabel), '  abc  ');
    expect(set).toBeDisabled();
    await userEvent.click(screen.getByRole('button', { name: b.pinClear }));
    expect(field(b.pinFieldLabel)).toHaveValue('');
    expect(screen.queryByRole('button', { name: b.pinClear })).not.toBeInTheDocument();
    expect(lastDirty()).toBe(false);

    await userEvent.type(field(b.pinFieldLabel), ' abcd ');
    expect(set).toBeEnabled();
    await userEvent.click(set);
    expect(await screen.findByText(b.pinSaved)).toBeInTheDocument();
    expect(fake.argsOf('set_cost_lock')).toEqual([{ on: true, pin: ' abcd ' }]);
    expect(field(b.pinFieldLabel)).toHaveValue('');
    expect(onSaved).toHaveBeenCalledTimes(1);
  });

  it('takes the lock off a locked store', async () => {
    const fake = installFakeBridge({ get_legal_settings: settings, set_cost_lock: null });
    card(true);
    expect(screen.getByText(b.pinIsSet)).toBeInTheDocument();
    expect(screen.queryByLabelText(b.pinFieldLabel)).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: b.pinRemove }));
    expect(await screen.findByText(b.pinRemoved)).toBeInTheDocument();
    expect(fake.argsOf('set_cost_lock')).toEqual([{ on: false, pin: null }]);
  });
});

describe('the settings tab of the company screen', () => {
  type Sent = { op: string; payload: { storeId?: number; method?: string; args?: unknown }; revision: number | null };

  beforeEach(() => {
    useMonthStore.setState(useMonthStore.getInitialState(), true);
    useStaffStore.setState(useStaffStore.getInitialState(), true);
    useMonthStore.setState({ year: 2027, month: 1 });
  });

  it('sends the card\'s commands to the chosen store, refuses another store while a PIN is typed, and shows the lock after saving', async () => {
    let locked = false;
    let revision = 4;
    const snapshot = () => {
      const stores = [storeView(1, '本店'), storeView(2, '駅前店')];
      stores[1]!.store = { ...stores[1]!.store, costLocked: locked };
      return snapshotOf({ stores, revision });
    };
    const fake = installFakeBridge({
      open_manual: null,
      list_auto_backups: [],
      update_state: null as never,
      company_command: (args: CommandArgs<'company_command'>) => {
        const sent = args as unknown as Sent;
        if (sent.op === 'snapshot') return snapshot() as never;
        if (sent.payload.method === 'get_legal_settings') return { value: settings, revision } as never;
        if (sent.payload.method === 'set_cost_lock') {
          locked = true;
          revision += 1;
          return { value: null, revision } as never;
        }
        throw new Error(`unexpected ${sent.op} ${sent.payload.method}`);
      },
    });
    const sent = () => fake.argsOf('company_command') as unknown as Sent[];
    render(<CompanyScreen />);
    await userEvent.click(await screen.findByRole('button', { name: texts.company.tabs.settings }));
    await screen.findByRole('region', { name: b.title('本店') });
    // Both of the first store's reads have gone out before the choice moves on: one sent late
    // would be counted with the second store's.
    await waitFor(() => expect(sent().filter((s) => s.op === 'config').map((s) => s.payload.storeId)).toEqual([1, 1]));
    const firstStore = sent().length;
    await userEvent.selectOptions(screen.getByLabelText(texts.company.costStore), '2');
    const area = await screen.findByRole('region', { name: b.title('駅前店') });
    await waitFor(() => expect(within(area).getByLabelText(b.nightFromLabel)).toHaveValue('22:00'));
    const routed = sent().slice(firstStore).filter((s) => s.op === 'config');
    expect(routed.map((s) => [s.payload.method, s.payload.storeId])).toEqual([
      ['get_legal_settings', 2],
      ['get_legal_settings', 2],
    ]);

    await userEvent.type(within(area).getByLabelText(b.pinFieldLabel), '1234');
    await userEvent.selectOptions(screen.getByLabelText(texts.company.costStore), '1');
    expect(screen.getAllByRole('alert')[0]).toHaveTextContent(texts.company.costStoreSwitch);
    expect(screen.getByText(texts.company.footCost, { exact: false })).toBeInTheDocument();

    const before = sent().filter((s) => s.op === 'snapshot').length;
    await userEvent.click(within(area).getByRole('button', { name: b.pinSave }));
    expect(await within(area).findByText(b.pinIsSet)).toBeInTheDocument();
    const lock = sent().find((s) => s.payload.method === 'set_cost_lock')!;
    expect(lock).toMatchObject({ op: 'config', payload: { storeId: 2, args: { on: true, pin: '1234' } }, revision: 4 });
    expect(sent().filter((s) => s.op === 'snapshot').length).toBe(before + 1);
    await waitFor(() => expect(screen.queryByText(texts.company.footCost, { exact: false })).not.toBeInTheDocument());
  });
  it('configures the first store there is when the one chosen is not in the document', async () => {
    const fake = installFakeBridge({
      open_manual: null,
      list_auto_backups: [],
      update_state: null as never,
      company_command: (args: CommandArgs<'company_command'>) => {
        const sent = args as unknown as Sent;
        if (sent.op === 'snapshot') return snapshotOf({ stores: [storeView(7, '北口店'), storeView(8, '南口店')] }) as never;
        if (sent.payload.method === 'get_legal_settings') return { value: settings, revision: 1 } as never;
        throw new Error(`unexpected ${sent.op} ${sent.payload.method}`);
      },
    });
    render(<CompanyScreen />);
    await userEvent.click(await screen.findByRole('button', { name: texts.company.tabs.settings }));
    await screen.findByRole('region', { name: b.title('北口店') });
    await waitFor(() => expect((fake.argsOf('company_command') as unknown as Sent[]).some((s) => s.op === 'config')).toBe(true));
    const routed = (fake.argsOf('company_command') as unknown as Sent[]).filter((s) => s.op === 'config');
    expect(new Set(routed.map((s) => s.payload.storeId))).toEqual(new Set([7]));
  });
});
