import { texts } from '../lib/texts';
import { Button } from './Button';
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

// The page's own confirmation: never the engine's confirm box.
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
  return (
    <Modal
      title={title}
      onClose={onCancel}
      busy={busy}
      width={440}
      footer={
        <>
          <Button onClick={onCancel} disabled={busy}>
            {cancelLabel}
          </Button>
          <Button look={danger ? 'danger' : 'primary'} onClick={onOk} disabled={busy}>
            {okLabel}
          </Button>
        </>
      }
    >
      {body}
    </Modal>
  );
}
