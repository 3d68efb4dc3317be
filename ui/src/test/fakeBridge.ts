// A stand-in for the program behind the bridge: commands are answered from a table, and every
// call is recorded. A row is a value, a function of the arguments, or a failure.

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
      const wait = options.delay?.(name, args) ?? 0;
      if (wait > 0) {
        // The command takes effect when it arrives; only its answer is late.
        const result = answer(name, args);
        await new Promise((resolve) => setTimeout(resolve, wait));
        return result;
      }
      return answer(name, args);
    },
    service: async (name, payload) => {
      fake.calls.push({ name: `service:${name}`, args: payload });
      if (name === 'updater') {
        const updater = fake.updaterAnswer;
        return typeof updater === 'function' ? updater() : updater;
      }
      return { ok: true, value: fake.dialogAnswer };
    },
  };
  useTransportForTests(transport);
  return fake;
}
