// The roster's concerns weigh more than its duties: the staff, the needs, the patterns, the
// calendar and the rules all count. A store that has stored a change of one of them says so here,
// once the core holds it; the roster store listens and reads its concerns again, in the line with
// its own edits. Loads say nothing: they change nothing the roster was weighed against.

type Listener = () => Promise<void>;

let listener: Listener | null = null;

export function whenConditionsChange(next: Listener | null): void {
  listener = next;
}

// Never fails: the listener tells the manager itself when the concerns could not be read again.
export function conditionsChanged(): Promise<void> {
  return listener ? listener() : Promise.resolve();
}
