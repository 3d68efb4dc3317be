import { useCallback, useEffect, useState } from 'react';
import { backupFileName, checkBackup, listAutoBackups, makeBackup, restoreBackup } from '../api/commands';
import { openFileDialog, saveFileDialog } from '../api/dialogs';
import type { BackupCheck, BackupFile } from '../api/types';
import { Button } from '../components/Button';
import { Modal } from '../components/Modal';
import { errorMessage } from '../lib/errorMessage';
import { page } from '../lib/page';
import { texts } from '../lib/texts';
import { autoBackupLabel, lastPathElement, megabytes } from './backupFiles';
import { Card, CardMessage } from './Card';
import styles from './BackupCard.module.css';

const filters = [{ name: texts.backup.fileLabel, extensions: ['nmrbk'] }];
const b = texts.backup;

interface Candidate {
  path: string;
  check: BackupCheck;
  label: string;
}

// The page starts afresh on the restored data only once the sentence saying so has been on
// screen long enough to be read: reloading as soon as it was painted left it unseen.
const RELOAD_AFTER_MS = 900;

// Saving the store's data to a file of the user's choice, and putting saved data back.
export function BackupCard() {
  const [files, setFiles] = useState<BackupFile[]>([]);
  const [candidate, setCandidate] = useState<Candidate | null>(null);
  const [ok, setOk] = useState('');
  const [error, setError] = useState('');
  const [restoring, setRestoring] = useState(false);

  const reloadList = useCallback(async () => {
    try {
      setFiles(await listAutoBackups());
    } catch {
      // The list keeps what it showed.
    }
  }, []);

  useEffect(() => {
    void reloadList();
  }, [reloadList]);

  const make = async () => {
    setOk('');
    setError('');
    let suggested = '';
    try {
      suggested = await backupFileName();
    } catch {
      // The dialog opens without a suggestion.
    }
    const path = await saveFileDialog({ defaultPath: suggested, filters });
    if (path === null) return;
    try {
      await makeBackup(path);
      await reloadList();
      setOk(b.made(lastPathElement(path) || suggested));
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };

  const check = async (path: string, label: string) => {
    setOk('');
    setError('');
    try {
      const reply = await checkBackup(path);
      if (reply.kind === 'not_ours') setError(b.notOurs);
      else if (reply.kind === 'too_new') setError(b.tooNew);
      else setCandidate({ path, check: reply, label });
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };

  const pickFile = async () => {
    const path = await openFileDialog({ filters });
    if (path !== null) await check(path, '');
  };

  const restore = async (chosen: Candidate) => {
    setRestoring(true);
    try {
      await restoreBackup(chosen.path);
      setCandidate(null);
      setOk(b.restored);
      window.setTimeout(() => page.reload(), RELOAD_AFTER_MS);
    } catch (failure) {
      setCandidate(null);
      setError(`${b.failed}\u3000${errorMessage(failure)}`);
    } finally {
      setRestoring(false);
    }
  };

  return (
    <Card title={b.title}>
      <p>{b.intro}</p>
      <p className={styles.muted}>{b.where}</p>
      <div className={styles.row}>
        <Button look="primary" onClick={() => void make()}>
          {b.makeBtn}
        </Button>
        <span className={styles.muted}>{b.makeHint}</span>
      </div>
      <div className={styles.row}>
        <Button onClick={() => void pickFile()}>{b.restoreBtn}</Button>
        <span className={styles.muted}>{b.restoreHint}</span>
      </div>
      <CardMessage ok={ok} error={error} />
      <div className={styles.auto}>
        <h3 className={styles.autoTitle}>{b.autoTitle}</h3>
        <p className={styles.muted}>{b.auto}</p>
        {files.length === 0 ? (
          <p className={styles.muted}>{b.autoEmpty}</p>
        ) : (
          <ul className={styles.list}>
            {files.map((file) => {
              const label = autoBackupLabel(file.madeAt);
              return (
                <li key={file.path} className={styles.file}>
                  <span className={styles.fileLabel}>{label}</span>
                  <span className={styles.muted}>{megabytes(file.bytes)}</span>
                  <Button onClick={() => void check(file.path, label)}>{b.autoRestore}</Button>
                </li>
              );
            })}
          </ul>
        )}
      </div>
      {candidate && (
        <RestoreDialog
          candidate={candidate}
          busy={restoring}
          onYes={() => void restore(candidate)}
          onNo={() => setCandidate(null)}
        />
      )}
    </Card>
  );
}

function RestoreDialog({
  candidate,
  busy,
  onYes,
  onNo,
}: {
  candidate: Candidate;
  busy: boolean;
  onYes: () => void;
  onNo: () => void;
}) {
  const label = candidate.label || lastPathElement(candidate.path);
  return (
    <Modal
      title={b.confirmTitle}
      onClose={onNo}
      busy={busy}
      width={460}
      danger
      footer={
        <>
          <Button onClick={onNo} disabled={busy}>
            {b.confirmNo}
          </Button>
          <Button look="danger" onClick={onYes} disabled={busy}>
            {b.confirmYes}
          </Button>
        </>
      }
    >
      <div className={styles.confirm}>
        <p>{b.confirmBody(label, candidate.check.staff ?? 0, candidate.check.shifts ?? 0)}</p>
        <p className={styles.warn}>{b.confirmWarn}</p>
        <p className={styles.muted}>{b.confirmSafe}</p>
      </div>
    </Modal>
  );
}
