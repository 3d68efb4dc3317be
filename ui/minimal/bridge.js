// The one way the page talks to the core. It hides which face the page runs in: inside the
// program's window a script message handler answers; in a browser the loopback server does,
// and it wants the per-run token that came in the page address's fragment.
//
// Every answer is {ok: true, value} or {ok: false, error}; invoke() resolves with the value or
// rejects with an Error whose message is the core's error text.

const windowHandler = globalThis.webkit?.messageHandlers?.nemorika;

// Read once: the interface may use the fragment for its own navigation later.
const token = new URLSearchParams(globalThis.location.hash.slice(1)).get('token') ?? '';

async function sendThroughWindow(command, args) {
  const reply = await windowHandler.postMessage({ command, args });
  return typeof reply === 'string' ? JSON.parse(reply) : reply;
}

async function sendThroughServer(command, args) {
  const response = await fetch('/invoke/' + encodeURIComponent(command), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Nemorika-Token': token },
    body: JSON.stringify(args),
  });
  // Refusals (403, 400) carry the same answer shape; anything else is a transport failure.
  try {
    return await response.json();
  } catch {
    throw new Error(`HTTP ${response.status}`);
  }
}

export async function invoke(command, args = {}) {
  const answer = windowHandler ? await sendThroughWindow(command, args) : await sendThroughServer(command, args);
  if (answer !== null && typeof answer === 'object') {
    if (answer.ok === true) return answer.value;
    if (answer.ok === false && typeof answer.error === 'string') throw new Error(answer.error);
  }
  throw new Error('unexpected answer from the core');
}
