import { useId, useState } from 'react';
import type { Id, StoreView } from '../api/types';
import { Button } from '../components/Button';
import { Modal } from '../components/Modal';
import { texts } from '../lib/texts';
import styles from './CompanyScreen.module.css';
import type { RunOp } from './runOp';
import { useDialogOp } from './useDialogOp';

const t = texts.company;

export interface AddStoreDialogProps {
  stores: readonly StoreView[];
  busy: boolean;
  runOp: RunOp;
  onClose: () => void;
}

// A new store, empty or with the settings of another one.
export function AddStoreDialog({ stores, busy, runOp, onClose }: AddStoreDialogProps) {
  const formId = useId();
  const nameId = useId();
  const templateId = useId();
  const [name, setName] = useState('');
  const [template, setTemplate] = useState<Id | null>(null);
  // The screen's own busy covers the operation and any load running beside it.
  const { error, send } = useDialogOp(runOp, onClose);

  return (
    <Modal
      title={t.addStoreTitle}
      onClose={onClose}
      busy={busy}
      footer={
        <>
          <Button disabled={busy} onClick={onClose}>
            {t.addStoreBack}
          </Button>
          <Button look="primary" type="submit" form={formId} disabled={busy}>
            {t.addStoreOk}
          </Button>
        </>
      }
    >
      <form
        id={formId}
        className={styles.form}
        onSubmit={(event) => {
          event.preventDefault();
          void send('add_store', { name, templateId: template });
        }}
      >
        <label htmlFor={nameId}>{t.addStoreName}</label>
        <input id={nameId} required maxLength={80} value={name} onChange={(event) => setName(event.target.value)} />
        <label htmlFor={templateId}>{t.addStoreTemplate}</label>
        <select
          id={templateId}
          value={template ?? ''}
          onChange={(event) => setTemplate(event.target.value === '' ? null : Number(event.target.value))}
        >
          <option value="">{t.addStoreBlank}</option>
          {stores.map((store) => (
            <option key={store.id} value={store.id}>
              {store.name}
            </option>
          ))}
        </select>
        <p className={styles.hint}>{t.addStoreHint}</p>
        {error !== '' && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
      </form>
    </Modal>
  );
}
