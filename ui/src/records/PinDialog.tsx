import { useEffect, useRef, useState } from 'react';
import { Button } from '../components/Button';
import { Modal } from '../components/Modal';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { useRecordsStore } from '../state/recordsStore';
import styles from './PinDialog.module.css';

export interface PinDialogProps {
  // After a correct PIN.
  onOk: () => void;
  onClose: () => void;
}

// Asks for the cost PIN; a correct one opens the amounts for a while (the records store says how long).
export function PinDialog({ onOk, onClose }: PinDialogProps) {
  const [pin, setPin] = useState('');
  const [wrong, setWrong] = useState(false);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    // After the dialog shell has taken the focus for itself.
    field.current?.focus();
  }, []);

  const submit = async () => {
    if (pin === '' || busy) return;
    setBusy(true);
    setError('');
    try {
      // Checked as typed: a space is part of the PIN.
      const ok = await useRecordsStore.getState().unlock(pin);
      if (ok) {
        onOk();
        return;
      }
      setWrong(true);
      setPin('');
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
      field.current?.focus();
    }
  };

  return (
    <Modal
      title={texts.pin.ask}
      onClose={onClose}
      width={360}
      footer={
        <>
          <Button onClick={onClose}>{texts.pin.cancel}</Button>
          <Button look="primary" onClick={() => void submit()} disabled={pin === '' || busy}>
            {texts.pin.ok}
          </Button>
        </>
      }
    >
      <p className={styles.why}>{texts.pin.askWhy}</p>
      <input
        ref={field}
        className={styles.field}
        type="password"
        inputMode="numeric"
        autoComplete="off"
        aria-label="暗証番号"
        value={pin}
        onChange={(event) => {
          setPin(event.target.value);
          setWrong(false);
          setError('');
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            void submit();
          }
        }}
      />
      {(wrong || error !== '') && (
        <p className={styles.wrong} role="alert">
          {wrong ? texts.pin.wrong : error}
        </p>
      )}
    </Modal>
  );
}
