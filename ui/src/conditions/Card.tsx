import type { ReactNode } from 'react';
import styles from './Card.module.css';

export interface CardProps {
  title: ReactNode;
  hint?: string;
  // Left and right of the title (the calendar's month buttons).
  before?: ReactNode;
  after?: ReactNode;
  // The card's red line; nothing shown while empty.
  error?: string;
  children: ReactNode;
  label: string;
}

// One card of the conditions screen: a pale head band with the title and hint, the content, and
// the red line where the card's failures are told.
export function Card({ title, hint, before, after, error, children, label }: CardProps) {
  return (
    <section className={styles.card} aria-label={label}>
      <header className={styles.head}>
        <div className={styles.headLine}>
          {before}
          <h2 className={styles.title}>{title}</h2>
          {after}
        </div>
        {hint && <p className={styles.hint}>{hint}</p>}
      </header>
      <div className={styles.body}>
        {children}
        {error && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
      </div>
    </section>
  );
}
