import { Button } from '../../components/Button';
import shell from '../CompanyScreen.module.css';
import styles from './Planning.module.css';

export interface SaveBarProps {
  error: string;
  // The notice after a save, or empty.
  notice: string;
  busy: boolean;
  dirty: boolean;
  revertLabel: string;
  saveLabel: string;
  onRevert: () => void;
}

// The foot of a planning form: its error, the notice of a save, and the revert and save buttons,
// which wait for a change.
export function SaveBar({ error, notice, busy, dirty, revertLabel, saveLabel, onRevert }: SaveBarProps) {
  return (
    <>
      {error !== '' && (
        <p className={shell.error} role="alert">
          {error}
        </p>
      )}
      {notice !== '' && (
        <p className={shell.notice} role="status">
          {notice}
        </p>
      )}
      <div className={styles.actions}>
        <Button disabled={busy || !dirty} onClick={onRevert}>
          {revertLabel}
        </Button>
        <Button type="submit" look="primary" disabled={busy || !dirty}>
          {saveLabel}
        </Button>
      </div>
    </>
  );
}
