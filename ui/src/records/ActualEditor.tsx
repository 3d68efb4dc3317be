import { useId, useState } from 'react';
import type { ActualWork, Id, WorkRecord } from '../api/types';
import { Button } from '../components/Button';
import { Modal } from '../components/Modal';
import { formatMinutes } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { actualFromForm, liveMinutes, startForm, type ActualForm } from './actualForm';
import styles from './ActualEditor.module.css';

export interface ActualTarget {
  staffId: Id;
  staffName: string;
  date: string;
  dateLabel: string;
  plan: WorkRecord | undefined;
  entry: ActualWork | undefined;
}

export interface ActualEditorProps {
  target: ActualTarget;
  onSave: (actual: ActualWork) => Promise<void>;
  onReset: () => Promise<void>;
  onClose: () => void;
}

// One day of one person as it really went, when it differed from the plan.
export function ActualEditor({ target, onSave, onReset, onClose }: ActualEditorProps) {
  const [form, setForm] = useState<ActualForm>(() => startForm(target.plan, target.entry));
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const edit = (change: Partial<ActualForm>) => setForm((f) => ({ ...f, ...change }));
  const choiceLabel = useId();

  const run = async (action: () => Promise<void>) => {
    setBusy(true);
    setError('');
    try {
      await action();
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const save = () => {
    const actual = actualFromForm(target.staffId, target.date, form);
    if (typeof actual === 'string') {
      setError(actual);
      return;
    }
    void run(() => onSave(actual));
  };

  const plan = target.plan;
  return (
    <Modal
      title={texts.actual.title}
      onClose={onClose}
      busy={busy}
      width={400}
      footerSpread
      footer={
        <>
          <Button onClick={() => void run(onReset)} disabled={!target.entry || busy}>
            {texts.actual.reset}
          </Button>
          <span className={styles.right}>
            <Button onClick={onClose} disabled={busy}>
              {texts.actual.cancel}
            </Button>
            <Button look="primary" onClick={save} disabled={busy}>
              {texts.actual.save}
            </Button>
          </span>
        </>
      }
    >
      <div className={styles.form}>
        <p className={styles.who}>
          {texts.format.person(target.staffName)}
          {'\u3000'}
          {target.dateLabel}
        </p>
        <p className={styles.plan}>
          {texts.actual.planLabel}：
          {plan && plan.startMin !== null && plan.endMin !== null
            ? `${texts.format.time(formatMinutes(plan.startMin), formatMinutes(plan.endMin))}（${texts.actual.breakMin} ${plan.breakMin ?? 0}${texts.actual.minutes}）`
            : texts.actual.noPlan}
        </p>
        {/* A labelled group rather than a fieldset: WebKit puts a fieldset's legend on a line of its
            own, whatever the layout asks. */}
        <div className={styles.choice} role="radiogroup" aria-labelledby={choiceLabel}>
          <span id={choiceLabel} className={styles.label}>
            {texts.actual.actualLabel}
          </span>
          <label>
            <input type="radio" name="worked" checked={form.worked} onChange={() => edit({ worked: true })} />
            {texts.actual.worked}
          </label>
          <label>
            <input type="radio" name="worked" checked={!form.worked} onChange={() => edit({ worked: false })} />
            {texts.actual.absent}
          </label>
        </div>
        {form.worked && (
          <>
            <div className={styles.row}>
              <span className={styles.label}>{texts.actual.start}</span>
              <input
                className={styles.time}
                aria-label={texts.actual.start}
                value={form.start}
                onChange={(event) => edit({ start: event.target.value })}
              />
              〜
              <input
                className={styles.time}
                aria-label="おわり"
                value={form.end}
                onChange={(event) => edit({ end: event.target.value })}
              />
            </div>
            <div className={styles.row}>
              <span className={styles.label}>{texts.actual.breakMin}</span>
              <input
                className={styles.minutes}
                type="number"
                min={0}
                max={480}
                aria-label={texts.actual.breakMin}
                value={form.breakText}
                onChange={(event) => edit({ breakText: event.target.value })}
              />
              {texts.actual.minutes}
            </div>
            <p className={styles.result}>{texts.actual.worksMin(texts.format.hours(liveMinutes(form)))}</p>
          </>
        )}
        <div className={styles.row}>
          <span className={styles.label}>{texts.actual.note}</span>
          <input
            className={styles.note}
            aria-label={texts.actual.note}
            placeholder={texts.actual.notePlaceholder}
            value={form.note}
            onChange={(event) => edit({ note: event.target.value })}
          />
        </div>
        {error !== '' && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
      </div>
    </Modal>
  );
}
