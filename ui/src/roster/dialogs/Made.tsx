import { Button } from '../../components/Button';
import { texts } from '../../lib/texts';
import styles from './Made.module.css';

// What the make and carry dialogs show once the roster is made: the month and its concerns.
export function MadeBody({ title, concerns }: { title: string; concerns: number }) {
  return (
    <div className={styles.done}>
      <p className={styles.title}>{title}</p>
      <p className={concerns > 0 ? styles.some : styles.none}>
        {concerns > 0 ? texts.make.doneConcerns(concerns) : texts.make.doneClean}
      </p>
    </div>
  );
}

export function MadeFooter({ concerns, onClose, onSeeConcerns }: { concerns: number; onClose: () => void; onSeeConcerns: () => void }) {
  if (concerns === 0) {
    return (
      <Button look="primary" onClick={onClose}>
        {texts.make.close}
      </Button>
    );
  }
  return (
    <>
      <Button onClick={onClose}>{texts.make.later}</Button>
      <Button
        look="primary"
        onClick={() => {
          onClose();
          onSeeConcerns();
        }}
      >
        {texts.make.seeConcerns}
      </Button>
    </>
  );
}

// The core's refusal, as one sentence in a red box.
export function FailureBox({ text }: { text: string }) {
  return (
    <p className={styles.failure} role="alert">
      {text}
    </p>
  );
}
