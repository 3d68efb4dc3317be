import { useId, useState, type FormEvent } from 'react';
import type { Person } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { texts } from '../../lib/texts';
import type { RunOp } from '../runOp';
import { useDialogOp } from '../useDialogOp';
import dialogs from '../../records/RecordsDialogs.module.css';
import styles from './CompanyCostPanel.module.css';
import type { Pins } from './CostPinDialog';
import { wageFields, wageFormOf, wagesOf, type WageForm } from './recordsModel';

const c = texts.companyCost;

export interface WagesEditorProps {
  person: Person;
  pins: Pins;
  runOp: RunOp;
  onClose: () => void;
}

// One person's four amounts. The change carries the PINs of the locked stores: the core checks
// them again before it touches any amount.
export function WagesEditor({ person, pins, runOp, onClose }: WagesEditorProps) {
  const formId = useId();
  const [form, setForm] = useState<WageForm>(() => wageFormOf(person));
  const { working: busy, error, setError, send } = useDialogOp(runOp, onClose);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    const wages = wagesOf(form);
    if (typeof wages === 'string') {
      setError(wages);
      return;
    }
    await send('wages', { personId: person.staff.id, pins, ...wages });
  };

  return (
    <Modal
      title={c.wagesHeading(person.staff.name)}
      label={c.wagesDialog}
      onClose={onClose}
      busy={busy}
      width={420}
      top
      footer={
        <>
          <Button disabled={busy} onClick={onClose}>
            {c.wagesClose}
          </Button>
          <Button look="primary" type="submit" form={formId} disabled={busy}>
            {c.wagesSave}
          </Button>
        </>
      }
    >
      <form id={formId} className={styles.wageForm} onSubmit={(event) => void save(event)}>
        {wageFields.map(([key, label]) => (
          <label key={key} className={styles.wageField}>
            <span>
              {label}
              {c.yenUnit}
            </span>
            <input
              inputMode="numeric"
              disabled={busy}
              value={form[key]}
              onChange={(event) => setForm((before) => ({ ...before, [key]: event.target.value }))}
            />
          </label>
        ))}
        <p className={dialogs.note}>{c.wagesFieldHint}</p>
        {error !== '' && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
      </form>
    </Modal>
  );
}
