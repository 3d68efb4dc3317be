// The only road from the interface to the core: one command name and one JSON object out, one
// JSON result or one error text back. The bridge adds the re-route hook of the company screen
// and a clear failure outside the program; it keeps no cache, retries nothing and never turns an
// error into a sentence (callers do that with errorMessage).

import { detectTransport, type Answer, type Transport } from './transport';
import type { CommandArgs, CommandName, CommandResult } from './commandMap';

let transport: Transport | null = detectTransport();

// Which face the page runs in, decided once at load: 'none' outside the program.
export function shellFace(): 'window' | 'browser' | 'none' {
  return transport?.face ?? 'none';
}

// Tests put a fake transport in place of the one found at load (null: outside the program).
export function useTransportForTests(next: Transport | null): void {
  transport = next;
}

// What a command fails with when the page has no program to reach: opened from a file, or in the
// browser without the address's token. The error mapper knows it by these words.
export const notOpenedFromProgram = 'the page was not opened from the program';

function settle(answer: Answer): unknown {
  if (answer.ok) return answer.value;
  // The core's error text travels as a plain string, not wrapped in an Error.
  throw answer.error;
}

export function invokeBackend<K extends CommandName>(name: K, args: CommandArgs<K>): Promise<CommandResult<K>>;
export function invokeBackend(name: string, args: object): Promise<unknown>;
export async function invokeBackend(name: string, args: object): Promise<unknown> {
  if (!transport) throw new Error(`${name}: ${notOpenedFromProgram}`);
  return settle(await transport.command(name, args));
}

// A platform service of the bridge (file dialogs in the window, the update check).
export async function invokeService(name: 'dialog' | 'updater', payload: object): Promise<unknown> {
  if (!transport) throw new Error(`${name}: ${notOpenedFromProgram}`);
  return settle(await transport.service(name, payload));
}

// Answers a command in place of the core (a pending result), or returns nothing to let it pass.
export type CommandRoute = (name: string, args: object) => Promise<unknown> | null | undefined;

let route: CommandRoute | null = null;

export function setCommandRoute(hook: CommandRoute | null): void {
  route = hook;
}

// Whether a hook serves commands in place of the core (the company screen's, while it is shown).
export function isRerouted(): boolean {
  return route !== null;
}

export function callCommand<K extends CommandName>(name: K, args: CommandArgs<K>): Promise<CommandResult<K>>;
export function callCommand(name: string, args: object): Promise<unknown>;
export function callCommand(name: string, args: object): Promise<unknown> {
  const routed = route?.(name, args);
  if (routed != null) return routed;
  return invokeBackend(name, args);
}

// The single-store commands that the company screen can serve from the company document.
export const routedCommands: ReadonlySet<string> = new Set([
  'get_store',
  'save_store',
  'list_patterns',
  'save_pattern',
  'delete_pattern',
  'pattern_in_use',
  'list_roles',
  'add_role',
  'rename_role',
  'set_role_active',
  'role_usage',
  'delete_role',
  'get_needs',
  'save_needs',
  'get_need_override',
  'save_need_override',
  'list_calendar',
  'save_calendar_day',
  'get_scheduling_rules',
  'save_scheduling_rules',
  'list_staff',
  'list_coverage_groups',
  'save_coverage_group',
  'delete_coverage_group',
  'build_plan_input',
  'list_wishes',
  'get_legal_settings',
  'save_legal_settings',
  'set_cost_lock',
  'check_pin',
]);

// One company operation; never passes the re-route hook.
export function companyCall(
  op: string,
  year: number,
  month: number,
  payload: unknown = {},
  revision: number | null = null,
): Promise<unknown> {
  return invokeBackend('company_command', { op, year, month, payload, revision });
}
