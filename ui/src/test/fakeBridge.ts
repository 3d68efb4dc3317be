// A stand-in for the program behind the bridge: commands are answered from a table, and every
// call is recorded. A row is a value, a function of the arguments, or a failure.

import { vi } from 'vitest';
import { useTransportForTests } from '../api/bridge';
import type { CommandArgs, CommandName, CommandResult } from '../api/commands';
import type { Answer, Transport } from '../api/transport';

export class Failure {
  constructor(readonly error: string) {}
}

// The core refuses with this text.
export const fails = (error: string) => new Failure(error);

type Row<K extends CommandName> = CommandResult<K> | Failure | ((args: CommandArgs<K>) => CommandResult<K> | Failure);

export type FakeTable = { [K in CommandName]?: Row<K> };

export interface FakeBridge {
  calls: { name: string; args: unknown }[];
  // The arguments of every call of one command, in order.
  argsOf<K extends CommandName>(name: K): CommandArgs<K>[];
  set<K extends CommandName>(name: K, row: Row<K>): void;
  // What the window's file dialog answers.
  dialogAnswer: string | null;
  // What the updater's check answers (the core's wire form): nothing newer unless set.
  updaterAnswer: Answer | (() => Promise<Answer>);
}

export interface FakeOptions {
  // Milliseconds each answer waits (drawn per call): answers then arrive out of order, as they
  // can from the program.
  delay?: (name: string, args: object) => number;
}

// FAKE_BRIDGE_LAG=N (off unless set) makes every answer of every fake wait a random 0..N ms, as a
// busy machine does. A test that reads the screen too early after a command then fails at once
// instead of once in a hundred runs: `FAKE_BRIDGE_LAG=40 npx vitest run`. A test that gives its own
// delays keeps them, and so does one that drives a fake clock, since it steps time by hand.
const lagLimit = Number(import.meta.env.FAKE_BRIDGE_LAG ?? 0) || 0;
const lagging = () => lagLimit > 0 && !vi.isFakeTimers();

// The lagged answers still on their way. A test's last commands can be answered after it has
// ended, and what the page does with them (a store read back, a step moved on) would land in the
// next test: each test waits for them at its end (`lagLanded`, from the tests' setup).
const onTheWay = new Set<Promise<unknown>>();
const lag = () => {
  const waited = new Promise((resolve) => setTimeout(resolve, Math.random() * lagLimit));
  onTheWay.add(waited);
  void waited.then(() => onTheWay.delete(waited));
  return waited;
};

export async function lagLanded(): Promise<void> {
  while (onTheWay.size > 0) {
    await Promise.all(onTheWay);
    // What the page does with the answers, and any command it sends on them.
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

export function installFakeBridge(
  table: FakeTable = {},
  face: 'window' | 'browser' = 'window',
  options: FakeOptions = {},
): FakeBridge {
  const rows = new Map<string, unknown>(Object.entries(table));
  const fake: FakeBridge = {
    calls: [],
    argsOf: (name) => fake.calls.filter((c) => c.name === name).map((c) => c.args) as never,
    set: (name, row) => rows.set(name, row),
    dialogAnswer: null,
    updaterAnswer: { ok: true, value: null },
  };
  const answer = (name: string, args: object): Answer => {
    if (!rows.has(name)) return { ok: false, error: `Command ${name} not found` };
    let row = rows.get(name);
    if (typeof row === 'function') row = (row as (a: object) => unknown)(args);
    if (row instanceof Failure) return { ok: false, error: row.error };
    return { ok: true, value: row ?? null };
  };
  const transport: Transport = {
    face,
    command: async (name, args) => {
      fake.calls.push({ name, args });
      // The command takes effect when it arrives; only its answer is late.
      const result = answer(name, args);
      if (options.delay) {
        const wait = options.delay(name, args);
        if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
      } else if (lagging()) {
        await lag();
      }
      return result;
    },
    service: async (name, payload) => {
      fake.calls.push({ name: `service:${name}`, args: payload });
      const updater = fake.updaterAnswer;
      // Read when asked, like a command's row: a later change of the answer is for a later call.
      const result: Answer | Promise<Answer> =
        name === 'updater' ? (typeof updater === 'function' ? updater() : updater) : { ok: true, value: fake.dialogAnswer };
      if (lagging()) await lag();
      return result;
    },
  };
  useTransportForTests(transport);
  return fake;
}
