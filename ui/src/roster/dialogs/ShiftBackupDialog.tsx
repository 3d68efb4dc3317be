import { useEffect, useState } from 'react';
import { listShiftBackups, restoreShiftBackup } from '../../api/commands';
import type { Backup } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { errorMessage } from '../../lib/errorMessage';
import { texts } from '../../lib/texts';
import styles from './ShiftBackupDialog.module.css';

interface Props {
  year: number;
  month: number;
  onDone: () => Promise<void>;
  onClose: () => void;
}

// The month's rosters as they stood just before they were last replaced; one can be put back.
export function ShiftBackupDialog({ year, month, onDone, onClose }: Props) {
  const [backups, setBackups] = useState<Backup[] | null>(null);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let current = true;
    setBackups(null);
    listShiftBackups(year, month).then(
      (list) => current && setBackups(list),
      (failure: unknown) => {
        if (!current) return;
        setBackups([]);
        setError(errorMessage(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [year, month]);

  const restore = async (backup: Backup) => {
    setBusy(true);
    setError('');
    try {
      await restoreShiftBackup(backup.id);
      await onDone();
      onClose();
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      title={texts.shiftBackup.title}
      onClose={onClose}
      busy={busy}
      width={520}
      maxHeight="80vh"
      footer={
        <Button disabled={busy} onClick={onClose}>
          {texts.shiftBackup.close}
        </Button>
      }
    >
      <div className={styles.content}>
        <p className={styles.lead}>
          {texts.shiftBackup.lead}
          <br />
          {texts.shiftBackup.lead2}
        </p>
        {error && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
        {backups === null && <p className={styles.quiet}>{texts.shiftBackup.loading}</p>}
        {backups !== null && backups.length === 0 && !error && <p className={styles.quiet}>{texts.shiftBackup.none}</p>}
        {backups !== null && backups.length > 0 && (
          <ul className={styles.list}>
            {backups.map((backup) => (
              <li key={backup.id} className={styles.row}>
                <div className={styles.what}>
                  <p className={styles.note}>{texts.shiftBackup.noteOf(backup.note)}</p>
                  <p className={styles.when}>
                    {backup.createdAt}　{texts.shiftBackup.rows(backup.rows)}
                  </p>
                </div>
                <Button look="primary" disabled={busy} onClick={() => void restore(backup)}>
                  {texts.shiftBackup.restore}
                </Button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </Modal>
  );
}
