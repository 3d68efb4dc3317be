import { useEffect, useState } from 'react';
import { exportShift, previewShift, shiftSvg } from '../../api/commands';
import { saveFileDialog } from '../../api/dialogs';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { errorMessage } from '../../lib/errorMessage';
import { texts } from '../../lib/texts';
import { useMonthStore } from '../../state/monthStore';
import { useRosterStore } from '../../state/rosterStore';
import { concernTotal } from './concerns';
import { printRoster } from './printRoster';
import styles from './SavePrintDialog.module.css';

export interface OutputKind {
  kind: 'png' | 'pdf' | 'excel';
  extension: string;
  filter: string;
  label: string;
  why: string;
}

export const outputKinds: readonly OutputKind[] = [
  { kind: 'png', extension: 'png', filter: 'PNG', label: texts.save.png, why: texts.save.pngWhy },
  { kind: 'pdf', extension: 'pdf', filter: 'PDF', label: texts.save.pdf, why: texts.save.pdfWhy },
  { kind: 'excel', extension: 'xlsx', filter: 'Excel', label: texts.save.excel, why: texts.save.excelWhy },
];

export function SavePrintDialog({ onClose, onSeeConcerns }: { onClose: () => void; onSeeConcerns: () => void }) {
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const hasShift = useRosterStore((s) => s.hasAnyShift());
  const [warning, setWarning] = useState(() => {
    const roster = useRosterStore.getState();
    return !roster.dismissed && concernTotal(roster.concerns, roster.legal) > 0;
  });
  const concerns = useRosterStore((s) => concernTotal(s.concerns, s.legal));
  const [preview, setPreview] = useState<string | null>(null);
  const [error, setError] = useState('');
  const [done, setDone] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let current = true;
    setPreview(null);
    setError('');
    if (!hasShift) {
      setError(texts.save.noShift);
      return;
    }
    previewShift(year, month).then(
      (url) => current && setPreview(url),
      (failure: unknown) => current && setError(errorMessage(failure)),
    );
    return () => {
      current = false;
    };
  }, [year, month, hasShift]);

  const save = async (output: OutputKind) => {
    setBusy(true);
    setDone('');
    setError('');
    try {
      const path = await saveFileDialog({
        defaultPath: `${texts.save.fileName(year, month)}.${output.extension}`,
        filters: [{ name: output.filter, extensions: [output.extension] }],
      });
      if (path === null) {
        setDone(texts.save.canceled);
        return;
      }
      await exportShift(year, month, output.kind, path);
      setDone(texts.save.saved);
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const print = async () => {
    setBusy(true);
    setError('');
    try {
      printRoster(await shiftSvg(year, month));
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const usable = preview !== null && !busy;

  return (
    <Modal
      title={texts.save.title}
      onClose={onClose}
      busy={busy}
      width={760}
      maxHeight="88vh"
      footer={<Button onClick={onClose}>{texts.save.close}</Button>}
    >
      <div className={styles.content}>
        {warning && (
          <div className={styles.warning}>
            <span>⚠ {texts.save.concernsBefore(concerns)}</span>
            <span className={styles.spacer} />
            <button
              type="button"
              className={styles.small}
              onClick={() => {
                setWarning(false);
                onClose();
                onSeeConcerns();
              }}
            >
              {texts.save.concernsCheck}
            </button>
            <button type="button" className={styles.small} onClick={() => setWarning(false)}>
              {texts.save.concernsIgnore}
            </button>
          </div>
        )}
        <p className={styles.lead}>{texts.save.lead}</p>
        <div className={styles.choices}>
          {outputKinds.map((output) => (
            <button key={output.kind} type="button" className={styles.choice} disabled={!usable} onClick={() => void save(output)}>
              <span className={styles.label}>{output.label}</span>
              <span className={styles.why}>{output.why}</span>
            </button>
          ))}
          <button type="button" className={styles.choice} disabled={!usable} onClick={() => void print()}>
            <span className={styles.label}>{texts.save.print}</span>
            <span className={styles.why}>{texts.save.printWhy}</span>
          </button>
        </div>
        {done && (
          <p className={styles.done} role="status">
            ✓ {done}
          </p>
        )}
        {error && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
        <p className={styles.previewLabel}>{texts.save.preview}</p>
        <div className={styles.previewBox}>
          {preview !== null ? (
            <img className={styles.image} src={preview} alt="" />
          ) : (
            !error && <p className={styles.loading}>{texts.save.loading}</p>
          )}
        </div>
      </div>
    </Modal>
  );
}
