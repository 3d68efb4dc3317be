import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import styles from './Modal.module.css';

export interface ModalProps {
  title: string;
  children: ReactNode;
  // Buttons of the foot bar, right-aligned; the primary one first in reading order is the caller's choice.
  footer?: ReactNode;
  onClose: () => void;
  // While a command must finish, Escape, "✕" and the backdrop do nothing.
  busy?: boolean;
  // Panel width in pixels (the panel never grows past the window).
  width?: number;
  // Without the head bar: a working view that must not be closed.
  hideHead?: boolean;
  // Spread the foot bar's buttons to both ends.
  footerSpread?: boolean;
  // How dark the backdrop is, in per cent (lighter for dialogs opened over a finished roster).
  dim?: number;
  // Heights of the panel as CSS lengths, for dialogs whose content scrolls inside.
  height?: string;
  maxHeight?: string;
  // A red head bar, for asking before something that cannot be undone.
  danger?: boolean;
  // Above every other dialog (a confirmation asked from inside one).
  top?: boolean;
  // The dialog's name for assistive technology when it is not the title.
  label?: string;
}

// Open dialogs by the order in which they first rendered (a parent renders before what it holds):
// Escape belongs to the newest one only, so a confirmation over a form closes and the form stays.
let rendered = 0;
const openModals = new Set<number>();

// The one dialog shell of the interface: a dimmed backdrop, a centred white panel, a dark head bar
// with the title and "✕", the content, and a foot bar with the buttons at the right.
export function Modal({
  title,
  children,
  footer,
  onClose,
  busy = false,
  width = 480,
  hideHead = false,
  footerSpread = false,
  dim = 45,
  height,
  maxHeight,
  danger = false,
  top = false,
  label,
}: ModalProps) {
  const titleId = useId();
  const [order] = useState(() => ++rendered);
  const panel = useRef<HTMLDivElement>(null);
  const closable = !busy && !hideHead;
  // The latest values, read by the one key listener without re-registering it.
  const latest = useRef({ closable, onClose });
  latest.current = { closable, onClose };

  useEffect(() => {
    openModals.add(order);
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || order !== Math.max(...openModals)) return;
      if (latest.current.closable) latest.current.onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      openModals.delete(order);
    };
  }, [order]);

  useEffect(() => {
    // Keyboard users land in the dialog, not behind it; a field the dialog focused itself keeps it.
    if (!panel.current?.contains(document.activeElement)) panel.current?.focus();
  }, []);

  return (
    <div
      className={top ? `${styles.backdrop} ${styles.top}` : styles.backdrop}
      data-testid="modal-backdrop"
      style={dim === 45 ? undefined : { background: `rgb(15 23 42 / ${dim}%)` }}
      onMouseDown={(event) => {
        // Only a press on the backdrop itself, not one that began inside the panel.
        if (event.target === event.currentTarget && closable) onClose();
      }}
    >
      <div
        ref={panel}
        className={styles.panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby={hideHead || label ? undefined : titleId}
        aria-label={label ?? (hideHead ? title : undefined)}
        aria-busy={busy || undefined}
        tabIndex={-1}
        style={{ width: `min(${width}px, calc(100vw - 32px))`, height, maxHeight }}
      >
        {!hideHead && (
          <div className={danger ? `${styles.head} ${styles.danger}` : styles.head}>
            <h2 id={titleId} className={styles.title}>
              {title}
            </h2>
            <button type="button" className={styles.close} aria-label="閉じる" disabled={busy} onClick={() => closable && onClose()}>
              ✕
            </button>
          </div>
        )}
        <div className={styles.body}>{children}</div>
        {footer && <div className={footerSpread ? `${styles.foot} ${styles.spread}` : styles.foot}>{footer}</div>}
      </div>
    </div>
  );
}
