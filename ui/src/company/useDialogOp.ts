import { useRef, useState } from 'react';
import { errorMessage } from '../lib/errorMessage';
import type { RunOp } from './runOp';

export interface DialogOp {
  // True from the send until the operation has ended.
  working: boolean;
  // The sentence shown in the dialog; empty when there is none.
  error: string;
  // For a refusal the dialog finds itself before anything is sent.
  setError: (sentence: string) => void;
  // Runs the operation: the dialog closes when it is done, or stays with the failure's sentence
  // and everything typed in it. A second send while one runs is dropped.
  send: (op: string, payload: unknown) => Promise<void>;
}

// The working state of a company dialog that ends in one operation.
export function useDialogOp(runOp: RunOp, onClose: () => void): DialogOp {
  const [working, setWorking] = useState(false);
  const [error, setError] = useState('');
  // Read at once, so a double click that comes before the disabled buttons render still sends once.
  const sending = useRef(false);

  const send = async (op: string, payload: unknown) => {
    if (sending.current) return;
    sending.current = true;
    setWorking(true);
    setError('');
    try {
      await runOp(op, payload);
      onClose();
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      sending.current = false;
      setWorking(false);
    }
  };

  return { working, error, setError, send };
}
