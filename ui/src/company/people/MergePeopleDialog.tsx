import { useId, useState } from 'react';
import type { Id, Snapshot } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { texts } from '../../lib/texts';
import type { RunOp } from '../runOp';
import { useDialogOp } from '../useDialogOp';
import styles from './People.module.css';
import { storeName } from './peopleModel';

const p = texts.companyPeople;

export interface MergePeopleDialogProps {
  snapshot: Snapshot;
  runOp: RunOp;
  onClose: () => void;
}

const chosen = (value: string): Id | null => (value === '' ? null : Number(value));

// Two registrations of one human, made at two stores before company mode, become one person.
export function MergePeopleDialog({ snapshot, runOp, onClose }: MergePeopleDialogProps) {
  const ids = { keep: useId(), remove: useId() };
  const [keepId, setKeepId] = useState<Id | null>(null);
  const [removeId, setRemoveId] = useState<Id | null>(null);
  const { working, error, send } = useDialogOp(runOp, onClose);
  const same = keepId !== null && keepId === removeId;
  const label = (person: Snapshot['people'][number]) =>
    p.mergePerson(person.staff.name, storeName(snapshot, person.homeStoreId));

  return (
    <Modal
      title={p.mergeTitle}
      label={p.mergeLabel}
      onClose={onClose}
      busy={working}
      width={640}
      footer={
        <>
          <Button disabled={working} onClick={onClose}>
            {p.back}
          </Button>
          <Button
            look="primary"
            disabled={working || keepId === null || removeId === null || same}
            onClick={() => void send('merge_people', { keepId, removeId })}
          >
            {p.mergeOk}
          </Button>
        </>
      }
    >
      <div className={styles.form}>
        <p className={styles.text}>{p.mergeText}</p>
        <div className={styles.pair}>
          <label htmlFor={ids.keep}>{p.mergeKeep}</label>
          <label htmlFor={ids.remove}>{p.mergeRemove}</label>
          <select id={ids.keep} value={keepId ?? ''} onChange={(event) => setKeepId(chosen(event.target.value))}>
            <option value="">{p.mergePick}</option>
            {snapshot.people.map((person) => (
              <option key={person.staff.id} value={person.staff.id}>
                {label(person)}
              </option>
            ))}
          </select>
          {/* The one kept is not offered here; a choice it takes over reads as not made. */}
          <select id={ids.remove} value={same ? '' : (removeId ?? '')} onChange={(event) => setRemoveId(chosen(event.target.value))}>
            <option value="">{p.mergePick}</option>
            {snapshot.people
              .filter((person) => person.staff.id !== keepId)
              .map((person) => (
                <option key={person.staff.id} value={person.staff.id}>
                  {label(person)}
                </option>
              ))}
          </select>
        </div>
        <p className={styles.warning}>{p.mergeWarning}</p>
        {error !== '' && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
      </div>
    </Modal>
  );
}
