// The program under test, from the outside: a data folder of its own, the script face for
// seeding before start, and the browser face that the page talks to.

import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// scripts/test points this at the dev build's program; by hand it defaults to the same one.
// Making a roster runs the search, which takes seconds, more on a loaded two-core machine: what
// waits for its result waits this long.
export const makingTimeoutMs = 60_000;

export const programPath = path.resolve(process.env.NEMORIKA_PROGRAM ?? path.join(here, '..', '..', 'build', 'nemorika'));

// The key line of a minisign key pair whose secret half was thrown away the moment it was made:
// nothing can ever be signed for it. The check only needs some key to be configured at all.
const deadKey = 'RWRtS265U3ouU7WxNp6zIUlJfUnHDvudPFtbW5wWyK84pmC5qU38QjoX';

const startTimeoutMs = 20_000;
const stopTimeoutMs = 10_000;

export type Answer = { ok: true; value: unknown } | { ok: false; error: string };

// A command that answered with an error; `message` is the core's text, byte for byte.
export class CommandError extends Error {
  constructor(
    readonly command: string,
    message: string,
  ) {
    super(message);
    this.name = 'CommandError';
  }
}

function valueOf(command: string, answer: Answer): unknown {
  if (answer.ok) return answer.value;
  throw new CommandError(command, answer.error);
}

// A port on 127.0.0.1 that nobody listens on: bound a moment ago and let go.
async function deadPort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const address = server.address();
  await new Promise<void>((resolve) => server.close(() => resolve()));
  if (address === null || typeof address === 'string') throw new Error('no port was bound');
  return address.port;
}

// Where a build without update settings looks for updates in a test: a server on
// https://127.0.0.1, the key its packages are signed with, and the certificate authority of
// that server (none: the system's, which trusts no test server).
export interface TestUpdateSettings {
  server: string;
  publicKey: string;
  caFile?: string;
}

// The environment of every run: the update check of a build without update settings goes to
// a dead port on this machine and ends "offline" at once, unless the test brings its own
// update server; a build with its own settings keeps them, so never run this suite on a build
// configured for the real server.
async function programEnv(update?: TestUpdateSettings): Promise<NodeJS.ProcessEnv> {
  const settings = JSON.stringify(update ?? { server: `https://127.0.0.1:${await deadPort()}`, publicKey: deadKey });
  return { ...process.env, NEMORIKA_TEST_UPDATE_SETTINGS: settings };
}

// A fresh data folder, removed after the test.
export class DataFolder {
  private constructor(readonly path: string) {}

  static async create(): Promise<DataFolder> {
    return new DataFolder(await mkdtemp(path.join(tmpdir(), 'nemorika-e2e-')));
  }

  resolve(relative: string): string {
    const full = path.resolve(this.path, relative);
    if (full !== this.path && !full.startsWith(this.path + path.sep)) {
      throw new Error(`${relative} lies outside the data folder`);
    }
    return full;
  }

  // Puts a file in place before the program starts (a damaged store, a file of a newer version).
  async write(relative: string, content: string | Uint8Array): Promise<void> {
    const full = this.resolve(relative);
    await mkdir(path.dirname(full), { recursive: true });
    await writeFile(full, content);
  }

  async read(relative: string): Promise<Buffer> {
    return readFile(this.resolve(relative));
  }

  async exists(relative: string): Promise<boolean> {
    return stat(this.resolve(relative)).then(
      () => true,
      () => false,
    );
  }

  // Runs SQL on a store file while no program has it open: for states the commands cannot make
  // (data written by a newer version).
  async sql(relative: string, statement: string): Promise<void> {
    const file = this.resolve(relative);
    await new Promise<void>((resolve, reject) => {
      execFile('sqlite3', [file, statement], { encoding: 'utf8' }, (error, _stdout, stderr) =>
        error ? reject(new Error(`sqlite3 on ${relative}: ${stderr || error.message}`)) : resolve(),
      );
    });
  }

  // One command through the script face: for seeding while no browser face runs on the folder.
  async call(command: string, args: object = {}): Promise<unknown> {
    const env = await programEnv();
    const { status, stdout, stderr } = await new Promise<{ status: number | null; stdout: string; stderr: string }>(
      (resolve) => {
        execFile(
          programPath,
          ['--data-dir', this.path, 'call', command, JSON.stringify(args)],
          { env, encoding: 'utf8', timeout: startTimeoutMs },
          (error, stdout, stderr) => resolve({ status: error ? (typeof error.code === 'number' ? error.code : null) : 0, stdout, stderr }),
        );
      },
    );
    const text = stdout.replace(/\n$/, '');
    if (status === 0) return JSON.parse(text);
    if (status === 1 && text !== '') throw new CommandError(command, text);
    throw new Error(`nemorika call ${command} ended with ${status}: ${stderr || text}`);
  }

  async remove(): Promise<void> {
    await rm(this.path, { recursive: true, force: true });
  }
}

// A running `nemorika --serve` on a data folder.
export class BrowserFace {
  private stderrText = '';
  private readonly exited: Promise<number | null>;

  private constructor(
    private readonly child: ChildProcess,
    readonly address: string,
  ) {
    this.exited = new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) resolve(child.exitCode);
      else child.once('exit', (code) => resolve(code));
    });
    child.stderr?.on('data', (chunk: Buffer) => (this.stderrText += chunk.toString('utf8')));
  }

  // Starts the browser face on a port the system picks and waits for the address it prints.
  static async start(folder: DataFolder, update?: TestUpdateSettings): Promise<BrowserFace> {
    const child = spawn(programPath, ['--data-dir', folder.path, '--serve', '--port', '0'], {
      env: await programEnv(update),
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let early = '';
    const collect = (chunk: Buffer) => (early += chunk.toString('utf8'));
    child.stderr!.on('data', collect);
    const lines = createInterface({ input: child.stdout! });
    try {
      const address = await new Promise<string>((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no address within ${startTimeoutMs} ms`)), startTimeoutMs);
        const done = (fn: () => void) => {
          clearTimeout(timer);
          fn();
        };
        lines.on('line', (line) => {
          if (/^http:\/\/127\.0\.0\.1:\d+\/#token=[0-9a-f]+$/.test(line)) done(() => resolve(line));
        });
        child.once('error', (error) => done(() => reject(error)));
        child.once('exit', (code, signal) => done(() => reject(new Error(`ended with ${code ?? signal}`))));
      });
      child.stderr!.off('data', collect);
      const face = new BrowserFace(child, address);
      face.stderrText = early;
      return face;
    } catch (error) {
      child.kill('SIGKILL');
      throw new Error(`nemorika --serve did not start: ${(error as Error).message}\n${early}`);
    } finally {
      lines.close();
    }
  }

  get origin(): string {
    return new URL(this.address).origin;
  }

  get token(): string {
    return new URLSearchParams(new URL(this.address).hash.slice(1)).get('token') ?? '';
  }

  // What the program wrote on its error stream so far.
  get stderr(): string {
    return this.stderrText;
  }

  // One command through the command surface, the way the page's bridge sends it.
  async answer(command: string, args: object = {}): Promise<Answer> {
    const response = await fetch(`${this.origin}/invoke/${encodeURIComponent(command)}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Nemorika-Token': this.token },
      body: JSON.stringify(args),
    });
    return (await response.json()) as Answer;
  }

  // The command's value, or a CommandError with the core's text.
  async invoke(command: string, args: object = {}): Promise<unknown> {
    return valueOf(command, await this.answer(command, args));
  }

  // Asks the program to end as the user's signal would, and fails when it does not end cleanly:
  // a crash on the way out, or the signal's default action ending it before its own wait sees
  // the signal, is a fault like any other.
  async stop(): Promise<void> {
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill('SIGTERM');
    const timeout = new Promise<'timeout'>((resolve) => setTimeout(() => resolve('timeout'), stopTimeoutMs).unref());
    const code = await Promise.race([this.exited, timeout]);
    if (code === 'timeout') {
      this.child.kill('SIGKILL');
      await this.exited;
      throw new Error(`nemorika --serve did not end within ${stopTimeoutMs} ms\n${this.stderrText}`);
    }
    if (code !== 0) throw new Error(`nemorika --serve ended with ${code ?? this.child.signalCode}\n${this.stderrText}`);
  }
}
