import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Button } from '../components/Button';
import { liftAboveToast, Toast } from '../components/Toast';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { CalendarCard } from './CalendarCard';
import styles from './ConditionsScreen.module.css';
import { CoverageCard } from './CoverageCard';
import { NeedsCard } from './NeedsCard';
import { PatternsCard } from './PatternsCard';
import { RolesCard } from './RolesCard';
import { RulesEditor } from './RulesEditor';
import { StoreCard } from './StoreCard';

const toastMs = 1600;

// The tab "シフトの条件": everything a roster is made from, one card per kind of condition, each
// saving on its own. `head` is a card placed first in the same column and scroll, as the company
// screen's choice of store.
export function ConditionsScreen({ head }: { head?: ReactNode }) {
  const store = useMonthStore((s) => s.store);
  const error = useMonthStore((s) => s.error);
  // A new number restarts the toast's time even when its text is the same.
  const [toast, setToast] = useState(0);
  const page = useRef<HTMLDivElement>(null);
  // The control the user last pressed or moved to: after a save it must not sit under the toast.
  const used = useRef<Element | null>(null);

  useEffect(() => {
    if (!useMonthStore.getState().loaded) void useMonthStore.getState().load();
  }, []);

  if (!store) {
    if (!error) return <div className={styles.page}>{head && <div className={styles.column}>{head}</div>}</div>;
    return (
      <div className={styles.page}>
        {head && <div className={styles.column}>{head}</div>}
        <section className={styles.failed} role="alert">
          <h2 className={styles.failedTitle}>{texts.loadFailed.title}</h2>
          <p>{texts.loadFailed.body}</p>
          <p className={styles.failedError}>{error}</p>
          <p>{texts.loadFailed.what}</p>
          <Button look="primary" onClick={() => void useMonthStore.getState().load()}>
            {texts.loadFailed.retry}
          </Button>
        </section>
      </div>
    );
  }

  const saved = () => {
    setToast((n) => n + 1);
    if (page.current && used.current && page.current.contains(used.current)) liftAboveToast(page.current, used.current);
  };
  return (
    <div
      ref={page}
      className={styles.page}
      onPointerDownCapture={(event) => (used.current = event.target as Element)}
      onFocusCapture={(event) => (used.current = event.target)}
    >
      <div className={styles.column}>
        {head}
        <p className={styles.intro}>{texts.conditions.intro}</p>
        <StoreCard onSaved={saved} />
        <PatternsCard onSaved={saved} />
        <RulesEditor />
        <RolesCard onSaved={saved} />
        <NeedsCard onSaved={saved} />
        <CoverageCard onSaved={saved} />
        <CalendarCard onSaved={saved} />
      </div>
      <Toast key={toast} text={toast > 0 ? texts.conditions.saved : null} durationMs={toastMs} onDone={() => setToast(0)} />
    </div>
  );
}
