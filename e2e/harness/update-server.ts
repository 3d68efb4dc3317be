// A local update server for the browser tests, made the way the updater's own tests make theirs:
// a certificate authority and a certificate for 127.0.0.1 made on the spot by the openssl
// command, and a minisign key pair made for the run. Nothing secret lives in the repository;
// the program trusts the authority only because the test settings name its file.

import { execFile } from 'node:child_process';
import { createHash, generateKeyPairSync, randomBytes, sign, type KeyObject } from 'node:crypto';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer, type Server } from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import type { TestUpdateSettings } from './program';

const run = promisify(execFile);
const manifestPath = '/nemorika/u1/latest.json';
const curve = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];

async function makeAuthority(dir: string): Promise<void> {
  const at = (name: string) => path.join(dir, name);
  await run('openssl', ['req', '-x509', ...curve, '-keyout', at('ca.key'), '-out', at('ca.pem'), '-days', '2',
    '-subj', '/CN=nemorika test authority',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign']);
  await writeFile(at('server.ext'), 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n');
  await run('openssl', ['req', ...curve, '-keyout', at('server.key'), '-out', at('server.csr'), '-subj', '/CN=server']);
  await run('openssl', ['x509', '-req', '-in', at('server.csr'), '-CA', at('ca.pem'), '-CAkey', at('ca.key'),
    '-CAcreateserial', '-days', '2', '-extfile', at('server.ext'), '-out', at('server.pem')]);
}

// A minisign key: Ed25519 with an 8-byte id; signatures over the BLAKE2b-512 digest ("ED").
class MinisignKey {
  private readonly id = randomBytes(8);
  private readonly secret: KeyObject;
  private readonly publicRaw: Buffer;

  constructor() {
    const { publicKey, privateKey } = generateKeyPairSync('ed25519');
    this.secret = privateKey;
    this.publicRaw = Buffer.from(publicKey.export({ format: 'jwk' }).x!, 'base64url');
  }

  // The build setting: Base64 of the public-key file.
  setting(): string {
    const line = Buffer.concat([Buffer.from('Ed'), this.id, this.publicRaw]).toString('base64');
    return Buffer.from(`untrusted comment: minisign public key test\n${line}\n`).toString('base64');
  }

  // The signature file of `data`.
  signature(data: Buffer, trusted = 'timestamp:1767225600\tfile:package'): string {
    const digest = createHash('blake2b512').update(data).digest();
    const sig = sign(null, digest, this.secret);
    const global = sign(null, Buffer.concat([sig, Buffer.from(trusted)]), this.secret);
    const line = Buffer.concat([Buffer.from('ED'), this.id, sig]).toString('base64');
    return `untrusted comment: signature from a test key\n${line}\ntrusted comment: ${trusted}\n${global.toString('base64')}\n`;
  }
}

export class UpdateServer {
  // Every path asked for, in order.
  readonly requests: string[] = [];

  private constructor(
    private readonly dir: string,
    private readonly server: Server,
    private readonly key: MinisignKey,
    private manifest: string,
  ) {}

  // Serves a signed manifest that offers `version` (with a small signed package beside it).
  static async start(version: string): Promise<UpdateServer> {
    const dir = await mkdtemp(path.join(tmpdir(), 'nemorika-update-'));
    await makeAuthority(dir);
    const key = new MinisignKey();
    const tls = { key: await readFile(path.join(dir, 'server.key')), cert: await readFile(path.join(dir, 'server.pem')) };
    let self: UpdateServer | undefined;
    const server = createServer(tls, (req, res) => {
      self?.requests.push(req.url ?? '');
      if (req.url === manifestPath) {
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(self?.manifest ?? '');
        return;
      }
      if (req.url === '/package.tar.gz') {
        res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
        res.end(UpdateServer.package);
        return;
      }
      res.writeHead(404);
      res.end();
    });
    await new Promise<void>((resolve, reject) => {
      server.once('error', reject);
      server.listen(0, '127.0.0.1', resolve);
    });
    self = new UpdateServer(dir, server, key, '');
    self.offer(version);
    return self;
  }

  private static readonly package = Buffer.from('not a real package: the build tree is never replaced');

  get origin(): string {
    const address = this.server.address();
    if (address === null || typeof address === 'string') throw new Error('the update server is not listening');
    return `https://127.0.0.1:${address.port}`;
  }

  offer(version: string): void {
    const platform = process.arch === 'arm64' ? 'linux-aarch64' : 'linux-x86_64';
    const signature = Buffer.from(this.key.signature(UpdateServer.package)).toString('base64');
    this.manifest = JSON.stringify({
      version,
      notes: 'テスト用',
      pub_date: '2026-12-01T00:00:00Z',
      platforms: { [platform]: { url: `${this.origin}/package.tar.gz`, signature } },
    });
  }

  // What the program is started with to look here.
  settings(): TestUpdateSettings {
    return { server: this.origin, publicKey: this.key.setting(), caFile: path.join(this.dir, 'ca.pem') };
  }

  async stop(): Promise<void> {
    this.server.closeAllConnections();
    await new Promise<void>((resolve) => this.server.close(() => resolve()));
    await rm(this.dir, { recursive: true, force: true });
  }
}
