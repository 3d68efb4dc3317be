import styles from './Working.module.css';

// The view while the core makes a roster: a title, five dots that light up in turn, a hint.
export function Working({ title, hint }: { title: string; hint: string }) {
  return (
    <div className={styles.working} role="status">
      <p className={styles.title}>{title}</p>
      <div className={styles.dots} aria-hidden="true">
        {[0, 1, 2, 3, 4].map((i) => (
          <span key={i} className={styles[`dot${i}`]} />
        ))}
      </div>
      <p className={styles.hint}>{hint}</p>
    </div>
  );
}
