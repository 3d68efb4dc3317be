import { useEffect, useRef, useState } from 'react';
import { diagnoseBefore } from '../../api/commands';
import type { Finding } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { errorMessage } from '../../lib/errorMessage';
import { findingText, groupFindings, orderFindings, type FindingEntry } from '../../lib/findings';
import { texts } from '../../lib/texts';
import { useMonthStore, type MonthState } from '../../state/monthStore';
import { useRosterStore } from '../../state/rosterStore';
import { onRoster, useStaffStore } from '../../state/staffStore';
import { useNamingContext } from './concerns';
import { FailureBox, MadeBody, MadeFooter } from './Made';
import styles from './MakeDialog.module.css';
import { Working } from './Working';

// The working view stays this long even when the core answers at once, so that the user sees
// that something was done.
export const MIN_WORKING_MS = 450;
// After this long the hint says it takes a little longer.
export const SLOW_AFTER_MS = 15_000;
const SHOWN_BEFORE = 4;

type Phase = 'confirm' | 'working' | 'done' | 'error';

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// The head count of the first open ordinary day that needs anyone.
export function normalDayNeed(month: MonthState): number {
  for (let d = 0; d < month.days(); d += 1) {
    if (month.dayKindOf(d) === 'normal' && month.isOpen(d) && month.needOf(d) > 0) return month.needOf(d);
  }
  return 0;
}

export function FindingList({ entries }: { entries: readonly FindingEntry[] }) {
  const context = useNamingContext();
  return (
    <ul className={styles.findings}>
      {entries.map((entry, i) => (
        <li key={i}>{findingText(entry.f, context, entry.n)}</li>
      ))}
    </ul>
  );
}

export function MakeDialog({ onClose, onSeeConcerns }: { onClose: () => void; onSeeConcerns: () => void }) {
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const wishes = useMonthStore((s) => s.wishes);
  const need = useMonthStore(normalDayNeed);
  const days = useMonthStore((s) => s.days());
  const staff = useStaffStore((s) => s.staff);
  const [phase, setPhase] = useState<Phase>('confirm');
  const [before, setBefore] = useState<Finding[]>([]);
  const [concerns, setConcerns] = useState(0);
  const [error, setError] = useState('');
  const [slow, setSlow] = useState(false);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    let current = true;
    // Without the pre-check the dialog simply says less.
    diagnoseBefore(year, month).then(
      (findings) => current && setBefore(findings),
      () => undefined,
    );
    return () => {
      current = false;
      alive.current = false;
    };
  }, [year, month]);

  const run = async () => {
    setPhase('working');
    setSlow(false);
    const timer = setTimeout(() => setSlow(true), SLOW_AFTER_MS);
    try {
      const [made] = await Promise.all([useRosterStore.getState().make(year, month), pause(MIN_WORKING_MS)]);
      if (!alive.current) return;
      setConcerns(made.concerns);
      setPhase('done');
    } catch (failure) {
      if (!alive.current) return;
      setError(errorMessage(failure));
      setPhase('error');
    } finally {
      clearTimeout(timer);
    }
  };

  if (phase === 'working') {
    return (
      <Modal title={texts.make.title} onClose={onClose} hideHead width={480}>
        <Working title={texts.make.working} hint={slow ? texts.make.workingLong : texts.make.workingHint} />
      </Modal>
    );
  }

  if (phase === 'done') {
    return (
      <Modal
        title={texts.make.title}
        onClose={onClose}
        width={480}
        footer={<MadeFooter concerns={concerns} onClose={onClose} onSeeConcerns={onSeeConcerns} />}
      >
        <MadeBody title={texts.make.doneTitle(month)} concerns={concerns} />
      </Modal>
    );
  }

  if (phase === 'error') {
    const raw = before.slice(0, SHOWN_BEFORE).map((f) => ({ f, n: 1 }));
    return (
      <Modal
        title={texts.make.title}
        onClose={onClose}
        width={560}
        footer={
          <Button look="primary" onClick={onClose}>
            {texts.make.close}
          </Button>
        }
      >
        <div className={styles.content}>
          <p className={styles.lead}>{texts.make.failedTitle}</p>
          <FailureBox text={error} />
          {raw.length > 0 && <FindingList entries={raw} />}
        </div>
      </Modal>
    );
  }

  const grouped = orderFindings(groupFindings(before));
  const wishDays = wishes.filter((w) => w.kind !== 'time').length;
  const activeStaff = onRoster(staff).length;
  return (
    <Modal
      title={texts.make.title}
      onClose={onClose}
      width={480}
      footer={
        <>
          <Button onClick={onClose}>{texts.make.cancel}</Button>
          <Button look="primary" onClick={() => void run()}>
            {texts.make.go}
          </Button>
        </>
      }
    >
      <div className={styles.content}>
        <p className={styles.lead}>{texts.make.confirmRange(year, month, days)}</p>
        <div className={styles.known}>
          <p>・{texts.make.knownStaff(activeStaff)}</p>
          <p>・{texts.make.knownWishes(wishDays)}</p>
          <p>・{texts.make.knownNeed(need)}</p>
        </div>
        {grouped.length > 0 && (
          <div className={styles.before}>
            <p className={styles.beforeTitle}>{texts.make.beforeTitle}</p>
            <FindingList entries={grouped.slice(0, SHOWN_BEFORE)} />
            {grouped.length > SHOWN_BEFORE && <p className={styles.more}>{texts.make.beforeMore(grouped.length - SHOWN_BEFORE)}</p>}
          </div>
        )}
        <p className={styles.replace}>{texts.make.willReplace}</p>
      </div>
    </Modal>
  );
}
