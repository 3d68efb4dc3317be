import { texts } from '../lib/texts';
import styles from './StartupNotice.module.css';

export interface StartupNoticeProps {
  text: string;
  onClose: () => void;
}

// A sentence from start-up (the core's own words), kept in view over the page until the manager
// closes it.
export function StartupNotice({ text, onClose }: StartupNoticeProps) {
  return (
    <div className={styles.notice} role="status">
      <p className={styles.text}>{text}</p>
      <button type="button" className={styles.close} onClick={onClose}>
        {texts.confirm.close}
      </button>
    </div>
  );
}
