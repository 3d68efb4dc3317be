import { useId, useState } from 'react';
import type { Id, Snapshot } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { nameLengthOk } from '../../lib/staffName';
import { texts } from '../../lib/texts';
import type { RunOp } from '../runOp';
import { useDialogOp } from '../useDialogOp';
import styles from './People.module.css';
import { pastedLines } from './peopleModel';

const p = texts.companyPeople;

export interface BulkPeopleDialogProps {
  snapshot: Snapshot;
  runOp: RunOp;
  onClose: () => void;
}

// A column of names copied out of a spreadsheet, one new person a line.
export function BulkPeopleDialog({ snapshot, runOp, onClose }: BulkPeopleDialogProps) {
  const ids = { text: useId(), store: useId(), template: useId() };
  const [text, setText] = useState('');
  const [storeId, setStoreId] = useState<Id>(snapshot.stores[0]?.id ?? 0);
  const [templateId, setTemplateId] = useState<Id | null>(null);
  const { working, error, setError, send } = useDialogOp(runOp, onClose);
  const lines = pastedLines(text);
  const names = lines.map(({ name }) => name);

  // The core would refuse the whole list for one long name; only here is its line known.
  const register = () => {
    const long = lines.find(({ name }) => !nameLengthOk(name, null));
    if (long) setError(p.pasteNameTooLong(long.line));
    else void send('bulk_people', { names, storeId, templateId });
  };

  return (
    <Modal
      title={p.pasteTitle}
      label={p.pasteLabel}
      onClose={onClose}
      busy={working}
      width={560}
      footer={
        <>
          <Button disabled={working} onClick={onClose}>
            {p.back}
          </Button>
          <Button look="primary" disabled={working || names.length === 0} onClick={register}>
            {p.pasteOk}
          </Button>
        </>
      }
    >
      <div className={styles.form}>
        <p className={styles.text}>{p.pasteText}</p>
        <label htmlFor={ids.text}>{p.pasteArea}</label>
        <textarea
          id={ids.text}
          className={styles.paste}
          rows={10}
          placeholder={p.pastePlaceholder}
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
        <div className={styles.fields}>
          <label htmlFor={ids.store}>{p.pasteStore}</label>
          <select id={ids.store} value={storeId} onChange={(event) => setStoreId(Number(event.target.value))}>
            {snapshot.stores.map((store) => (
              <option key={store.id} value={store.id}>
                {store.name}
              </option>
            ))}
          </select>
          <label htmlFor={ids.template}>{p.pasteTemplate}</label>
          <select
            id={ids.template}
            value={templateId ?? ''}
            onChange={(event) => setTemplateId(event.target.value === '' ? null : Number(event.target.value))}
          >
            <option value="">{p.pasteLater}</option>
            {snapshot.people.map((person) => (
              <option key={person.staff.id} value={person.staff.id}>
                {person.staff.name}
              </option>
            ))}
          </select>
        </div>
        <p className={styles.hint}>
          {templateId === null ? p.pasteHintLater : p.pasteHintCopy} {p.pasteCount(names.length)}
        </p>
        {error !== '' && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
      </div>
    </Modal>
  );
}
