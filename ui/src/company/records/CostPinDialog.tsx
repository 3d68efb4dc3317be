import { useId, useState, type FormEvent } from 'react';
import type { Id, StoreView } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { texts } from '../../lib/texts';
import dialogs from '../../records/RecordsDialogs.module.css';
import pin from '../../records/PinDialog.module.css';
import styles from './CompanyCostPanel.module.css';

const c = texts.companyCost;

// Store id in decimal → PIN as typed, the form the cost report and the wage change read.
export type Pins = Record<string, string>;

export interface CostPinDialogProps {
  // The stores whose amounts are locked.
  stores: readonly StoreView[];
  onOk: (pins: Pins) => void;
  onClose: () => void;
}

// Asks the PIN of every locked store at once. Nothing is checked here: the cost report checks
// them and says which store's PIN was wrong.
export function CostPinDialog({ stores, onOk, onClose }: CostPinDialogProps) {
  const formId = useId();
  const [typed, setTyped] = useState<Record<Id, string>>({});
  const complete = stores.every((s) => (typed[s.id] ?? '') !== '');

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!complete) return;
    onOk(Object.fromEntries(stores.map((s) => [String(s.id), typed[s.id] ?? ''])));
  };

  return (
    <Modal
      title={c.pinHeading}
      label={c.pinDialog}
      onClose={onClose}
      width={420}
      footer={
        <>
          <Button onClick={onClose}>{c.pinBack}</Button>
          <Button look="primary" type="submit" form={formId} disabled={!complete}>
            {c.pinOk}
          </Button>
        </>
      }
    >
      <form id={formId} className={styles.pinForm} onSubmit={submit}>
        <p className={dialogs.note}>{c.pinText}</p>
        {stores.map((s) => (
          <label key={s.id} className={styles.pinField}>
            <span>{c.pinField(s.name)}</span>
            <input
              className={pin.field}
              type="password"
              required
              autoComplete="off"
              value={typed[s.id] ?? ''}
              onChange={(event) => setTyped((before) => ({ ...before, [s.id]: event.target.value }))}
            />
          </label>
        ))}
      </form>
    </Modal>
  );
}
