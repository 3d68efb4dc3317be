import { useId, useState } from 'react';
import { companyJinjerCsv } from '../../api/commands';
import { openFileDialog } from '../../api/dialogs';
import type { Id, Snapshot } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { errorMessage } from '../../lib/errorMessage';
import { texts } from '../../lib/texts';
import styles from './Output.module.css';
import { dutiesWithoutJinjerId, hasConstraintIssue, jinjerName } from './outputRules';
import { useSaveAs } from './useSaveAs';

const t = texts.companyJinjer;
const csvFilters = [{ name: t.csvFilter, extensions: ['csv'] }];

export interface JinjerCsvDialogProps {
  snapshot: Snapshot;
  year: number;
  month: number;
  onClose: () => void;
}

// One store's planned duties of the month, filled into a monthly template downloaded from jinjer
// and saved as a new CSV file beside it.
export function JinjerCsvDialog({ snapshot, year, month, onClose }: JinjerCsvDialogProps) {
  const storeId = useId();
  const [store, setStore] = useState<Id>(() => snapshot.stores[0]?.id ?? 0);
  const [template, setTemplate] = useState('');
  const { saving: busy, error, setError, notice, saveAs } = useSaveAs(t.saved);

  const missing = dutiesWithoutJinjerId(snapshot, year, month, store) > 0;
  const constraints = hasConstraintIssue(snapshot, [store]);

  const pickTemplate = async () => {
    setError('');
    try {
      const path = await openFileDialog({ filters: csvFilters });
      if (path !== null) setTemplate(path);
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };

  const save = () =>
    saveAs({ defaultPath: jinjerName(year, month, snapshot, store), filters: csvFilters }, (path) =>
      companyJinjerCsv(year, month, store, template, path),
    );

  return (
    <Modal
      title={t.title}
      onClose={onClose}
      busy={busy}
      width={620}
      footer={
        <>
          <Button disabled={busy} onClick={onClose}>
            {t.close}
          </Button>
          <Button look="primary" disabled={busy || template === '' || missing} onClick={() => void save()}>
            {t.save}
          </Button>
        </>
      }
    >
      <div className={styles.content}>
        <p className={styles.hint}>{t.hint}</p>
        <div className={styles.controls}>
          <label htmlFor={storeId}>{t.store}</label>
          <select id={storeId} value={store} disabled={busy} onChange={(event) => setStore(Number(event.target.value))}>
            {snapshot.stores.map((s) => (
              <option key={s.id} value={s.id}>
                {s.name}
              </option>
            ))}
          </select>
        </div>
        <div className={styles.controls}>
          <Button disabled={busy} onClick={() => void pickTemplate()}>
            {t.pickTemplate}
          </Button>
          <span className={template === '' ? styles.unset : styles.path}>{template === '' ? t.noTemplate : template}</span>
        </div>
        {missing && <p className={styles.warning}>{t.missingIds}</p>}
        {constraints && <p className={styles.warning}>{t.constraints}</p>}
        {error !== '' && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
        {notice !== '' && (
          <p className={styles.notice} role="status">
            {notice}
          </p>
        )}
      </div>
    </Modal>
  );
}
