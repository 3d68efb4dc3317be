import { useEffect, useRef } from 'react';
import styles from './Toast.module.css';

export interface ToastProps {
  // Nothing is shown for an empty text.
  text: string | null;
  // How long the text stays; a new text starts the time again.
  durationMs?: number;
  onDone: () => void;
}

// A short notice floating above the page's bottom edge; it never takes the pointer.
export function Toast({ text, durationMs = 2200, onDone }: ToastProps) {
  const done = useRef(onDone);
  done.current = onDone;
  useEffect(() => {
    if (!text) return undefined;
    const timer = window.setTimeout(() => done.current(), durationMs);
    return () => window.clearTimeout(timer);
  }, [text, durationMs]);
  if (!text) return null;
  return (
    <div className={styles.toast} role="status" aria-live="polite">
      {text}
    </div>
  );
}
