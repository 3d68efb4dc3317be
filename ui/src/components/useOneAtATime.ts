import { useRef, useState } from 'react';

export interface OneAtATime<A extends unknown[]> {
  // Starts the action unless one is still running; a press meanwhile is dropped.
  run: (...args: A) => void;
  // True from the start of the action until it has ended, for the button's disabled state.
  busy: boolean;
}

// For a button that adds a record: a double click would otherwise send the command twice
// and add two. The running flag is read at once, since the second click of a double click can
// come before the disabled button has been drawn. The action reports its own failures.
export function useOneAtATime<A extends unknown[]>(action: (...args: A) => Promise<unknown>): OneAtATime<A> {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const run = (...args: A) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    void action(...args)
      .catch(() => undefined)
      .finally(() => {
        running.current = false;
        setBusy(false);
      });
  };
  return { run, busy };
}
