import { describe, expect, it, vi } from 'vitest';
import { fails, installFakeBridge } from '../test/fakeBridge';
import { callCommand, companyCall, invokeBackend, routedCommands, setCommandRoute, useTransportForTests } from './bridge';
import * as api from './commands';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { detectTransport } from './transport';

describe('the bridge', () => {
  it('sends one name and one object and settles with the value or the core\'s text', async () => {
    const fake = installFakeBridge({ get_store: { name: '本店' } as never, make_shift: fails('その年月は開けません。') });
    await expect(api.getStore()).resolves.toEqual({ name: '本店' });
    // The failure is the core's text itself, not an Error around it.
    await expect(api.makeShift(2026, 13)).rejects.toBe('その年月は開けません。');
    expect(fake.calls).toEqual([
      { name: 'get_store', args: {} },
      { name: 'make_shift', args: { year: 2026, month: 13 } },
    ]);
  });

  it('outside the program every command fails at once and nothing is sent', async () => {
    useTransportForTests(null);
    await expect(api.listStaff(false)).rejects.toThrow('list_staff: the page was not opened from the program');
    await expect(api.companyStatus()).rejects.toThrow('company_status: the page was not opened from the program');
  });

  it('opens the manual in a tab of the browser in the browser face, through the core in the window', async () => {
    const open = vi.spyOn(window, 'open');
    try {
      const browser = installFakeBridge({ open_manual: null }, 'browser');
      const tab = { opener: window } as unknown as Window;
      open.mockReturnValue(tab);
      await expect(api.openManual('company')).resolves.toBeNull();
      await expect(api.openManual(null)).resolves.toBeNull();
      expect(open.mock.calls.map((call) => call[0])).toEqual(['/manual?mode=company', '/manual']);
      expect(tab.opener).toBeNull();
      open.mockReturnValue(null);
      await expect(api.openManual(null)).rejects.toBe(texts.manual.tabBlocked);
      expect(browser.calls).toEqual([]);

      open.mockClear();
      const windowFace = installFakeBridge({ open_manual: null }, 'window');
      await api.openManual('company');
      expect(windowFace.calls).toEqual([{ name: 'open_manual', args: { mode: 'company' } }]);
      expect(open).not.toHaveBeenCalled();
    } finally {
      open.mockRestore();
    }
  });

  it('asks the re-route hook first and passes through what it does not serve', async () => {
    const fake = installFakeBridge({ make_shift: { filled: 1 } as never, get_store: { name: 'core' } as never });
    const hook = vi.fn((name: string) => (name === 'get_store' ? Promise.resolve({ name: 'company' }) : undefined));
    setCommandRoute(hook);
    try {
      await expect(api.getStore()).resolves.toEqual({ name: 'company' });
      await expect(api.makeShift(2026, 5)).resolves.toEqual({ filled: 1 });
      expect(hook).toHaveBeenCalledWith('make_shift', { year: 2026, month: 5 });
      expect(fake.calls.map((c) => c.name)).toEqual(['make_shift']);
    } finally {
      setCommandRoute(null);
    }
    await api.getStore();
    expect(fake.calls.map((c) => c.name)).toEqual(['make_shift', 'get_store']);
  });

  it('passes a hook\'s rejection unchanged', async () => {
    installFakeBridge();
    const reason = { any: 'value' };
    setCommandRoute(() => Promise.reject(reason));
    try {
      await expect(callCommand('list_roles', {})).rejects.toBe(reason);
    } finally {
      setCommandRoute(null);
    }
  });

  it('sends company commands straight to the core, past any hook', async () => {
    const fake = installFakeBridge({ company_command: 'snap', company_status: { enabled: true } });
    setCommandRoute(() => Promise.resolve('hooked'));
    try {
      await expect(companyCall('snapshot', 2026, 5)).resolves.toBe('snap');
      await expect(api.companyStatus()).resolves.toEqual({ enabled: true });
      await companyCall('save', 2026, 5, { x: 1 }, 7);
    } finally {
      setCommandRoute(null);
    }
    const sent = fake.argsOf('company_command');
    expect(sent[0]).toEqual({ op: 'snapshot', year: 2026, month: 5, payload: {}, revision: null });
    expect(Object.keys(sent[0]!)).toEqual(['op', 'year', 'month', 'payload', 'revision']);
    expect(sent[1]).toEqual({ op: 'save', year: 2026, month: 5, payload: { x: 1 }, revision: 7 });
  });

  it('names 30 single-store commands that the company screen may serve', () => {
    expect(routedCommands.size).toBe(30);
    expect(routedCommands.has('get_store')).toBe(true);
    expect(routedCommands.has('make_shift')).toBe(false);
  });

  it('puts positional arguments under the keys of the command table', async () => {
    const fake = installFakeBridge({ open_manual: null, replacement_candidates: [], set_cost_lock: null, save_needs: null });
    await api.openManual();
    await api.replacementCandidates(2026, 5, '2026-05-03', 4, [1, 2]);
    await api.setCostLock(false);
    await api.saveNeeds('busy', [{ roleId: 1, patternId: 2, count: 3 }]);
    expect(fake.calls).toEqual([
      { name: 'open_manual', args: { mode: null } },
      {
        name: 'replacement_candidates',
        args: { year: 2026, month: 5, date: '2026-05-03', patternId: 4, roleIds: [1, 2] },
      },
      { name: 'set_cost_lock', args: { on: false, pin: null } },
      { name: 'save_needs', args: { dayKind: 'busy', cells: [{ roleId: 1, patternId: 2, count: 3 }] } },
    ]);
  });

  it('an unknown command is refused by the core like any other failure', async () => {
    // The window's channel answers as the core's dispatcher does for a name it does not know.
    const postMessage = vi.fn(async () => JSON.stringify({ ok: false, error: 'Command no_such_command not found' }));
    useTransportForTests(detectTransport({ webkit: { messageHandlers: { nemorika: { postMessage } } } }));
    const refusal: unknown = await invokeBackend('no_such_command', { x: 1 }).catch((failure: unknown) => failure);
    expect(refusal).toBe('Command no_such_command not found');
    expect(postMessage).toHaveBeenCalledWith({ command: 'no_such_command', args: { x: 1 } });
    // The screen shows one of its own sentences, never the core's English.
    expect(Object.values(texts.err)).toContain(errorMessage(refusal));
  });
});

describe('finding the transport', () => {
  it('prefers the window\'s channel and carries its string replies', async () => {
    const postMessage = vi.fn(async () => JSON.stringify({ ok: true, value: 3 }));
    const transport = detectTransport({ webkit: { messageHandlers: { nemorika: { postMessage } } } });
    expect(transport?.face).toBe('window');
    await expect(transport!.command('pattern_in_use', { id: 1 })).resolves.toEqual({ ok: true, value: 3 });
    expect(postMessage).toHaveBeenCalledWith({ command: 'pattern_in_use', args: { id: 1 } });
  });

  it('speaks to the loopback server with the token of the address', async () => {
    const fetchMock = vi.fn(async () => new Response(JSON.stringify({ ok: false, error: 'だめでした' }), { status: 200 }));
    vi.stubGlobal('fetch', fetchMock);
    try {
      const transport = detectTransport({ location: { protocol: 'http:', hash: '#token=abc123' } });
      expect(transport?.face).toBe('browser');
      await expect(transport!.command('list_staff', { includeRetired: true })).resolves.toEqual({ ok: false, error: 'だめでした' });
      const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
      expect(url).toBe('/invoke/list_staff');
      expect(init.method).toBe('POST');
      expect((init.headers as Record<string, string>)['X-Nemorika-Token']).toBe('abc123');
      expect(JSON.parse(init.body as string)).toEqual({ includeRetired: true });
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('finds nothing without a channel or a token', () => {
    expect(detectTransport({ location: { protocol: 'http:', hash: '' } })).toBeNull();
    expect(detectTransport({ location: { protocol: 'file:', hash: '#token=x' } })).toBeNull();
    expect(detectTransport({})).toBeNull();
  });

  it('turns an answer that is not in the wire form into a failure of the transport', async () => {
    const transport = detectTransport({ webkit: { messageHandlers: { nemorika: { postMessage: async () => '{"weird":1}' } } } });
    await expect(transport!.command('get_store', {})).rejects.toThrow('unexpected answer');
  });
});
