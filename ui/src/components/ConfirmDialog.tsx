import { useEffect, useRef } from 'react';
import { texts } from '../lib/texts';
import { Button } from './Button';
import styles from './ConfirmDialog.module.css';
import { Modal } from './Modal';

export interface ConfirmDialogProps {
  title?: string;
  // Line breaks are kept.
  body: string;
  okLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
  busy?: boolean;
  onOk: () => void;
  onCancel: () => void;
}

// The page's own confirmation: never the engine's confirm box. It stands above any dialog it was
// asked from, and Escape is its own before any other handler sees the key.
export function ConfirmDialog({
  title = texts.confirm.title,
  body,
  okLabel = texts.confirm.ok,
  cancelLabel = texts.confirm.cancel,
  danger = false,
  busy = false,
  onOk,
  onCancel,
}: ConfirmDialogProps) {
  const ok = useRef<HTMLButtonElement>(null);
  const latest = useRef({ busy, onCancel });
  latest.current = { busy, onCancel };

  useEffect(() => {
    // Runs after the dialog shell has taken the focus for its panel: Enter answers the question.
    ok.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopImmediatePropagation();
      event.preventDefault();
      if (!latest.current.busy) latest.current.onCancel();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  return (
    <Modal
      title={title}
      onClose={onCancel}
      busy={busy}
      width={420}
      danger={danger}
      top
      footer={
        <>
          <Button onClick={onCancel} disabled={busy}>
            {cancelLabel}
          </Button>
          <Button ref={ok} look={danger ? 'danger' : 'primary'} onClick={onOk} disabled={busy}>
            {okLabel}
          </Button>
        </>
      }
    >
      <div className={styles.body}>{body}</div>
    </Modal>
  );
}
