import { texts } from '../lib/texts';
import styles from './UpdateBanner.module.css';

export interface UpdateBannerProps {
  version: string;
  onOpen: () => void;
  onLater: () => void;
}

// The offer of a newer version above the roster; the installation itself is in the settings.
export function UpdateBanner({ version, onOpen, onLater }: UpdateBannerProps) {
  return (
    <div className={styles.banner} role="region" aria-label={texts.update.title}>
      <span className={styles.text}>{texts.update.found(version)}</span>
      <button type="button" className={styles.open} onClick={onOpen}>
        {texts.update.title}
      </button>
      <button type="button" className={styles.later} onClick={onLater}>
        {texts.update.later}
      </button>
    </div>
  );
}
