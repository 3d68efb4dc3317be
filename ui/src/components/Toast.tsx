import { useEffect, useRef } from 'react';
import styles from './Toast.module.css';

export interface ToastProps {
  // Nothing is shown for an empty text.
  text: string | null;
  // How long the text stays; a new text starts the time again.
  durationMs?: number;
  onDone: () => void;
}

// The height of the strip along the window's bottom that a toast may cover (the style sheet's
// `--toast-band`); what must stay in sight keeps above it.
export function toastBand(): number {
  return Number.parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--toast-band')) || 0;
}

// Scrolls `scroller` just so far that `control` (what the user has just pressed) ends above the
// toast's band, when the toast would otherwise cover it.
export function liftAboveToast(scroller: HTMLElement, control: Element): void {
  const over = control.getBoundingClientRect().bottom - (window.innerHeight - toastBand());
  if (over > 0) scroller.scrollBy({ top: over });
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
