import { useEffect, useRef } from 'react';

// Tells the company screen whether the panel holds unsaved edits: on every change, and "no" when
// the panel goes. The screen's callback may be a new function on each of its renders; only the
// flag's changes are reported, so a report never makes the screen render the panel again.
export function useDirtyReport(dirty: boolean, onDirty: (on: boolean) => void) {
  const report = useRef(onDirty);
  report.current = onDirty;
  useEffect(() => {
    report.current(dirty);
  }, [dirty]);
  useEffect(() => () => report.current(false), []);
}
