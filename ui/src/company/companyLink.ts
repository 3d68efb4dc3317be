// The company screen's line to the core: every company operation carries the document revision
// the screen last received, and the store-level commands of the conditions and settings cards are
// sent as the operation "config" for the store being configured, one after another.

import { companyCall, routedCommands, type CommandRoute } from '../api/bridge';
import type { ConfigReply, Id, Snapshot } from '../api/types';
import { Generation, SerialQueue } from '../state/queue';

export class CompanyLink {
  private held = 0;
  // The revision of the snapshot the screen shows; -1 before the first.
  private shown = -1;
  private readonly loads = new Generation();
  private readonly routed = new SerialQueue();
  // The snapshot read under way, settled or not: the store-level commands wait for it.
  private reading: Promise<unknown> = Promise.resolve();

  // The revision the next operation carries.
  get revision(): number {
    return this.held;
  }

  // Revisions only grow in the core. Answers may come back in another order than they were
  // asked (a snapshot read before a routed write can land after it), and taking an older
  // revision would make the next operation look stale to the core.
  private raise(revision: number) {
    if (revision > this.held) this.held = revision;
  }

  // The answer to show, or null when the screen already shows a later state of the document.
  private take(answer: Snapshot): Snapshot | null {
    this.raise(answer.revision);
    if (answer.revision < this.shown) return null;
    this.shown = answer.revision;
    return answer;
  }

  // The month's snapshot; null when a newer load started meanwhile.
  async load(year: number, month: number): Promise<Snapshot | null> {
    const token = this.loads.next();
    const asked = companyCall('snapshot', year, month) as Promise<Snapshot>;
    this.reading = asked.catch(() => undefined);
    const answer = await asked;
    if (!this.loads.isCurrent(token)) {
      this.raise(answer.revision);
      return null;
    }
    return this.take(answer);
  }

  // One changing operation, sent once the routed commands before it have settled; its answer is
  // the new snapshot (null only when a later one is already shown).
  async run(op: string, year: number, month: number, payload: unknown): Promise<Snapshot | null> {
    await this.routed.settled();
    const answer = (await companyCall(op, year, month, payload, this.held)) as Snapshot;
    return this.take(answer);
  }

  // The hook that serves the store-level commands from the company document. Each call waits for
  // the one before and for a snapshot read under way (a tab switch reloads the snapshot as the
  // tab's cards start loading), and reads the revision when it starts, so it carries the newest
  // revision the screen has heard of: a reload recovers from another window's change instead of
  // the cards being refused as stale.
  route(storeId: Id, year: number, month: number): CommandRoute {
    return (name, args) => {
      if (!routedCommands.has(name)) return null;
      return this.routed.run(async () => {
        await this.reading;
        const payload = { storeId, method: name, args: args ?? {} };
        const reply = (await companyCall('config', year, month, payload, this.held)) as ConfigReply;
        this.raise(reply.revision);
        return reply.value;
      });
    };
  }
}
