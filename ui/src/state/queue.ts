// Runs tasks one after another in the order they were handed in. A task starts only when the one
// before it has settled, whatever its outcome, so each task reads the state its predecessors left.

export class SerialQueue {
  private tail: Promise<unknown> = Promise.resolve();
  private waiting = 0;

  run<T>(task: () => Promise<T>): Promise<T> {
    this.waiting += 1;
    const result = this.tail.then(task);
    const settled = result.then(
      () => undefined,
      () => undefined,
    );
    this.tail = settled.then(() => {
      this.waiting -= 1;
    });
    return result;
  }

  // Settles once every task handed in so far has settled, without joining the line itself.
  settled(): Promise<void> {
    return this.tail.then(() => undefined);
  }

  // Tasks handed in and not yet settled (the running one included).
  get pending(): number {
    return this.waiting;
  }
}

// Hands out increasing numbers so that an answer can tell whether a later request overtook it.
export class Generation {
  private current = 0;

  next(): number {
    this.current += 1;
    return this.current;
  }

  isCurrent(token: number): boolean {
    return token === this.current;
  }
}
