import { texts } from '../lib/texts';
import styles from './UpdateOverlay.module.css';

// Over everything while a newer version is being installed; the program restarts at its end.
export function UpdateOverlay() {
  return (
    <div className={styles.overlay}>
      <div className={styles.box} role="status" aria-live="polite">
        <p className={styles.title}>{texts.update.autoApplying}</p>
        <p className={styles.body}>{texts.update.autoApplyingBody}</p>
      </div>
    </div>
  );
}
