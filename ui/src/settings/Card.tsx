import type { ReactNode } from 'react';
import styles from './Card.module.css';

export interface CardProps {
  title: ReactNode;
  // Beside the title, in the header band.
  aside?: ReactNode;
  children: ReactNode;
  label?: string;
}

// One card of the settings column: a pale header band with the title, then the body.
export function Card({ title, aside, children, label }: CardProps) {
  return (
    <section className={styles.card} aria-label={label ?? (typeof title === 'string' ? title : undefined)}>
      <header className={styles.head}>
        <h2 className={styles.title}>{title}</h2>
        {aside !== undefined && <span className={styles.aside}>{aside}</span>}
      </header>
      <div className={styles.body}>{children}</div>
    </section>
  );
}

// A line of the card for a command's outcome: green for success, red (announced) for failure.
export function CardMessage({ ok, error }: { ok?: string; error?: string }) {
  if (error) {
    return (
      <p className={styles.error} role="alert">
        {error}
      </p>
    );
  }
  if (ok) return <p className={styles.ok}>{ok}</p>;
  return null;
}
