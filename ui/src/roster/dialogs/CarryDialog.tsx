import { useEffect, useRef, useState } from 'react';
import { carryPreview } from '../../api/commands';
import type { CarryPreview } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { prevMonth } from '../../lib/dates';
import { errorMessage } from '../../lib/errorMessage';
import { texts } from '../../lib/texts';
import { useMonthStore } from '../../state/monthStore';
import { useRosterStore } from '../../state/rosterStore';
import styles from './CarryDialog.module.css';
import { FailureBox, MadeBody, MadeFooter } from './Made';
import { Working } from './Working';

type Phase = 'confirm' | 'working' | 'done' | 'error';
// What the preview request came to: still asked, answered, or failed.
type PreviewState = 'asking' | CarryPreview | 'failed';

export const CARRY_DIM = 35;

export function CarryDialog({ onClose, onSeeConcerns }: { onClose: () => void; onSeeConcerns: () => void }) {
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const [phase, setPhase] = useState<Phase>('confirm');
  const [preview, setPreview] = useState<PreviewState>('asking');
  const [concerns, setConcerns] = useState(0);
  const [error, setError] = useState('');
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    let current = true;
    setPreview('asking');
    carryPreview(year, month).then(
      (answer) => current && setPreview(answer),
      () => current && setPreview('failed'),
    );
    return () => {
      current = false;
      alive.current = false;
    };
  }, [year, month]);

  const run = async () => {
    setPhase('working');
    try {
      const made = await useRosterStore.getState().carry(year, month);
      if (!alive.current) return;
      setConcerns(made.concerns);
      setPhase('done');
    } catch (failure) {
      if (!alive.current) return;
      setError(errorMessage(failure));
      setPhase('error');
    }
  };

  const shell = { title: texts.carry.title, onClose, width: 520, dim: CARRY_DIM };

  if (phase === 'working') {
    return (
      <Modal {...shell} hideHead>
        <Working title={texts.carry.working} hint={texts.carry.workingHint} />
      </Modal>
    );
  }

  if (phase === 'done') {
    return (
      <Modal {...shell} footer={<MadeFooter concerns={concerns} onClose={onClose} onSeeConcerns={onSeeConcerns} />}>
        <MadeBody title={texts.carry.doneTitle(month)} concerns={concerns} />
      </Modal>
    );
  }

  if (phase === 'error') {
    return (
      <Modal
        {...shell}
        footer={
          <Button look="primary" onClick={onClose}>
            {texts.make.close}
          </Button>
        }
      >
        <FailureBox text={error} />
      </Modal>
    );
  }

  const known = typeof preview === 'object' ? preview : null;
  if (known && known.lastCount === 0) {
    return (
      <Modal {...shell} footer={<Button onClick={onClose}>{texts.make.cancel}</Button>}>
        <p className={styles.empty}>{texts.carry.noLastMonth(known.fromMonth)}</p>
      </Modal>
    );
  }

  // Until the preview is there (or when it could not be had) the counts read 0 and the user may
  // still go on: the carry itself does not need the preview.
  const fromMonth = known?.fromMonth ?? prevMonth(year, month).month;
  return (
    <Modal
      {...shell}
      footer={
        <>
          <Button onClick={onClose}>{texts.make.cancel}</Button>
          <Button look="primary" onClick={() => void run()}>
            {texts.carry.go}
          </Button>
        </>
      }
    >
      <div className={styles.content}>
        <p className={styles.lead}>{texts.carry.lead(fromMonth, month)}</p>
        <div className={styles.known}>
          <p>{texts.carry.knownLast(fromMonth, known?.lastCount ?? 0)}</p>
          <p>{texts.carry.knownDraft(known?.draftCount ?? 0)}</p>
          {preview === 'asking' && <p className={styles.note}>{texts.carry.previewAsking}</p>}
          {preview === 'failed' && <p className={styles.note}>{texts.carry.previewFailed}</p>}
        </div>
        <div className={styles.how}>
          <p>{texts.carry.howWeekday}</p>
          <p>{texts.carry.howRecheck}</p>
          <p>{texts.carry.howHard}</p>
        </div>
        <p className={styles.replace}>{texts.make.willReplace}</p>
      </div>
    </Modal>
  );
}
