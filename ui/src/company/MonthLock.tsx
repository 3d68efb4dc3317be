import type { Id } from '../api/types';
import { Button } from '../components/Button';
import { texts } from '../lib/texts';
import styles from './Month.module.css';
import type { RunOp } from './runOp';

const m = texts.companyMonth;

// Fixes or frees every duty of the month at the selected stores, without asking: both are undone
// as easily as they are done.
export function MonthLock({ selected, busy, runOp }: { selected: readonly Id[]; busy: boolean; runOp: RunOp }) {
  const off = busy || selected.length === 0;
  const lock = (locked: boolean) => runOp('lock_month', { storeIds: selected, locked }).catch(() => undefined);
  return (
    <details className={styles.lock}>
      <summary>{m.lockTitle}</summary>
      <p className={styles.lead}>{m.lockHint}</p>
      <div className={styles.row}>
        <Button disabled={off} onClick={() => void lock(true)}>
          {m.lock}
        </Button>
        <Button disabled={off} onClick={() => void lock(false)}>
          {m.unlock}
        </Button>
      </div>
    </details>
  );
}
