import type { CommandArgs } from '../api/commands';
import { describe, expect, it } from 'vitest';
import { callCommand, setCommandRoute } from '../api/bridge';
import { getStore, listPatterns } from '../api/commands';
import { fails, installFakeBridge } from '../test/fakeBridge';
import { CompanyLink } from './companyLink';

type Sent = { op: string; revision: number | null; payload: { method?: string } };

// A core whose document stands at `revision`: writes raise it, reads report it; answers can be
// held back per operation to make them arrive out of order.
function fakeCore(start: number, delays: Record<string, number> = {}, failing: string[] = []) {
  let revision = start;
  const fake = installFakeBridge(
    {
      company_command: (args: CommandArgs<'company_command'>) => {
        const { op, payload } = args as Sent;
        if (op === 'snapshot') return { revision, stores: [] } as never;
        if (args.revision !== revision) return fails('別の操作で内容が変わりました。画面を読み直してください');
        if (op === 'config') {
          if (failing.includes(payload.method ?? '')) return fails('その役割は使われています');
          if (payload.method?.startsWith('save_')) revision += 1;
          return { value: payload.method, revision } as never;
        }
        revision += 1;
        return { revision, stores: [] } as never;
      },
      get_store: 'core' as never,
      make_shift: 'core' as never,
    },
    'window',
    { delay: (_name, args) => delays[(args as Sent).op === 'config' ? 'config' : (args as Sent).op] ?? 0 },
  );
  const sent = () => fake.argsOf('company_command') as unknown as Sent[];
  return { fake, sent };
}

describe('the company screen\'s line to the core', () => {
  it('never lowers the held revision when a snapshot read before a routed write lands after it', async () => {
    const delays: Record<string, number> = {};
    const { sent } = fakeCore(5, delays);
    const link = new CompanyLink();
    await link.load(2027, 1);
    setCommandRoute(link.route(1, 2027, 1));
    try {
      // A reload (a tab switch) reads revision 5 and answers late; a save of the conditions
      // answers at once with revision 6.
      delays.snapshot = 30;
      const load = link.load(2027, 1);
      await expect(callCommand('save_store', { store: {} as never })).resolves.toBe('save_store');
      expect(link.revision).toBe(6);
      await expect(load).resolves.toMatchObject({ revision: 5 });
      expect(link.revision).toBe(6);
      await expect(link.run('duty', 2027, 1, {})).resolves.toMatchObject({ revision: 7 });
      expect(sent().at(-1)).toMatchObject({ op: 'duty', revision: 6 });
    } finally {
      setCommandRoute(null);
    }
  });

  it('shows no snapshot older than the one it shows, and drops the answer of a load overtaken by a newer one', async () => {
    const { fake } = fakeCore(3);
    const link = new CompanyLink();
    await expect(link.run('carry', 2027, 1, { storeIds: [1] })).rejects.toBe(
      '別の操作で内容が変わりました。画面を読み直してください',
    );
    expect(link.revision).toBe(0);
    await expect(link.load(2027, 1)).resolves.toMatchObject({ revision: 3 });
    await expect(link.run('carry', 2027, 1, { storeIds: [1] })).resolves.toMatchObject({ revision: 4 });

    // An answer computed before the operation's, arriving after it.
    fake.set('company_command', { revision: 3, stores: [] } as never);
    await expect(link.load(2027, 1)).resolves.toBeNull();
    expect(link.revision).toBe(4);

    let answer = 10;
    fake.set('company_command', () => ({ revision: answer++, stores: [] }) as never);
    const older = link.load(2027, 1);
    const newer = link.load(2027, 2);
    await expect(older).resolves.toBeNull();
    await expect(newer).resolves.toMatchObject({ revision: 11 });
    expect(link.revision).toBe(11);
  });

  it('sends routed commands one after another, each with the revision its predecessor returned', async () => {
    const { sent } = fakeCore(8, { config: 10 });
    const link = new CompanyLink();
    await link.load(2027, 4);
    setCommandRoute(link.route(2, 2027, 4));
    try {
      const results = await Promise.all([
        callCommand('save_pattern', { pattern: {} as never }),
        callCommand('save_store', { store: {} as never }),
        listPatterns(),
      ]);
      expect(results).toEqual(['save_pattern', 'save_store', 'list_patterns']);
      expect(sent().slice(1)).toEqual([
        { op: 'config', year: 2027, month: 4, revision: 8, payload: { storeId: 2, method: 'save_pattern', args: { pattern: {} } } },
        { op: 'config', year: 2027, month: 4, revision: 9, payload: { storeId: 2, method: 'save_store', args: { store: {} } } },
        { op: 'config', year: 2027, month: 4, revision: 10, payload: { storeId: 2, method: 'list_patterns', args: {} } },
      ]);
      expect(link.revision).toBe(10);
    } finally {
      setCommandRoute(null);
    }
  });

  it('keeps the revision after a failed routed write, runs the next one, and sends an operation only after the line settled', async () => {
    const { sent } = fakeCore(2, { config: 10 }, ['delete_role']);
    const link = new CompanyLink();
    await link.load(2027, 1);
    setCommandRoute(link.route(1, 2027, 1));
    try {
      const failed = callCommand('delete_role', { id: 4 });
      const saved = callCommand('save_needs', { dayKind: 'normal', cells: [] });
      const op = link.run('lock_month', 2027, 1, { storeIds: [1], locked: true });
      await expect(failed).rejects.toBe('その役割は使われています');
      await expect(saved).resolves.toBe('save_needs');
      await expect(op).resolves.toMatchObject({ revision: 4 });
      expect(sent().map((s) => [s.op, s.payload.method, s.revision])).toEqual([
        ['snapshot', undefined, null],
        ['config', 'delete_role', 2],
        ['config', 'save_needs', 2],
        ['lock_month', undefined, 3],
      ]);
    } finally {
      setCommandRoute(null);
    }
  });

  it('lets commands outside the routed set, and the company commands, reach the core directly', async () => {
    const { fake } = fakeCore(1);
    const link = new CompanyLink();
    await link.load(2027, 1);
    fake.calls.length = 0;
    const route = link.route(1, 2027, 1);
    expect(route('make_shift', {})).toBeNull();
    expect(route('company_status', {})).toBeNull();
    setCommandRoute(route);
    try {
      await expect(callCommand('make_shift', { year: 2027, month: 1 })).resolves.toBe('core');
      await expect(getStore()).resolves.toBe('get_store');
    } finally {
      setCommandRoute(null);
    }
    await expect(getStore()).resolves.toBe('core');
    expect(fake.calls.map((c) => c.name)).toEqual(['make_shift', 'company_command', 'get_store']);
  });

  it('sends the store-level loads of a tab after the reload that the tab switch started', async () => {
    const delays: Record<string, number> = {};
    const { fake, sent } = fakeCore(5, delays);
    const link = new CompanyLink();
    await link.load(2027, 1);
    setCommandRoute(link.route(1, 2027, 1));
    try {
      // Another window saved twice; then the tab switch reloads slowly while the tab's cards load.
      fake.set('company_command', (args: CommandArgs<'company_command'>) => {
        const { op, payload } = args as Sent;
        if (op === 'snapshot') return { revision: 7, stores: [] } as never;
        if (args.revision !== 7) return fails('別の操作で内容が変わりました。画面を読み直してください');
        return { value: payload.method, revision: 7 } as never;
      });
      delays.snapshot = 30;
      const load = link.load(2027, 1);
      await expect(Promise.all([getStore(), listPatterns()])).resolves.toEqual(['get_store', 'list_patterns']);
      await expect(load).resolves.toMatchObject({ revision: 7 });
      expect(sent().slice(-2).map((s) => s.revision)).toEqual([7, 7]);
    } finally {
      setCommandRoute(null);
    }
  });
});
