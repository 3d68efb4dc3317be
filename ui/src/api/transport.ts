// How the page reaches the program it runs in. Two faces serve the page and both answer in one
// wire form, {ok: true, value} or {ok: false, error}:
//  - the window: WebKit script message handlers with reply ("nemorika" for commands, and one
//    channel per platform service);
//  - the browser face: POST to the loopback server with the per-run token, which came in the
//    page address's fragment.
// Which one is there is decided once, when the script loads, and never changes.

export type Answer = { ok: true; value: unknown } | { ok: false; error: string };

export interface Transport {
  readonly face: 'window' | 'browser';
  // Sends one command; settles with the program's answer. Rejects only when the answer cannot
  // be had at all (the connection broke, the reply was not in the wire form).
  command(name: string, args: object): Promise<Answer>;
  // A platform service beside the commands ("dialog", "updater"), same wire form.
  service(name: 'dialog' | 'updater', payload: object): Promise<Answer>;
}

interface ReplyHandler {
  postMessage(message: unknown): Promise<unknown>;
}

interface WebKitWindow {
  webkit?: { messageHandlers?: Record<string, ReplyHandler | undefined> };
}

function readAnswer(reply: unknown): Answer {
  const answer: unknown = typeof reply === 'string' ? JSON.parse(reply) : reply;
  if (answer !== null && typeof answer === 'object') {
    const a = answer as { ok?: unknown; value?: unknown; error?: unknown };
    if (a.ok === true) return { ok: true, value: a.value ?? null };
    if (a.ok === false && typeof a.error === 'string') return { ok: false, error: a.error };
  }
  throw new Error('unexpected answer from the program');
}

function windowTransport(handlers: Record<string, ReplyHandler | undefined>): Transport {
  const post = async (channel: string, message: object): Promise<Answer> => {
    const handler = handlers[channel];
    if (!handler) throw new Error(`the window has no channel ${channel}`);
    return readAnswer(await handler.postMessage(message));
  };
  return {
    face: 'window',
    command: (name, args) => post('nemorika', { command: name, args }),
    service: (name, payload) => post(`nemorika_${name}`, payload),
  };
}

function browserTransport(token: string): Transport {
  const post = async (path: string, body: object): Promise<Answer> => {
    const response = await fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Nemorika-Token': token },
      body: JSON.stringify(body),
      cache: 'no-store',
    });
    // Refusals (403, 400) carry the same answer shape; anything else is a broken transport.
    let reply: unknown;
    try {
      reply = await response.json();
    } catch {
      throw new Error(`HTTP ${response.status}`);
    }
    return readAnswer(reply);
  };
  return {
    face: 'browser',
    command: (name, args) => post('/invoke/' + encodeURIComponent(name), args),
    service: (name, payload) => {
      // The browser face draws its file dialogs in the page; only the update check goes out.
      if (name === 'updater') return post('/updater/check', payload);
      return Promise.reject(new Error(`the browser face has no ${name} service`));
    },
  };
}

// The token arrives as "#token=…" in the address the program printed.
function tokenFrom(location: Location | undefined): string {
  if (!location) return '';
  return new URLSearchParams(location.hash.replace(/^#/, '')).get('token') ?? '';
}

export function detectTransport(scope: unknown = globalThis): Transport | null {
  const w = scope as WebKitWindow & { location?: Location };
  const handlers = w.webkit?.messageHandlers;
  if (handlers?.nemorika) return windowTransport(handlers);
  const protocol = w.location?.protocol;
  const token = tokenFrom(w.location);
  if ((protocol === 'http:' || protocol === 'https:') && token !== '') return browserTransport(token);
  return null;
}
