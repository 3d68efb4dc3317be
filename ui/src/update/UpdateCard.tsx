import { useCallback, useEffect, useState } from 'react';
import { setUpdateCheck, updateState } from '../api/commands';
import type { UpdateState } from '../api/types';
import { Button } from '../components/Button';
import { texts } from '../lib/texts';
import { Card } from '../settings/Card';
import { checkDateText, checkForUpdate, installUpdate, updateStatusText } from './update';
import styles from './UpdateCard.module.css';

type Busy = 'check' | 'install' | null;

// Turning the daily check on or off, checking by hand and installing.
export function UpdateCard() {
  const [state, setState] = useState<UpdateState | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  const [message, setMessage] = useState('');

  const reload = useCallback(async () => {
    try {
      setState(await updateState());
    } catch {
      // The card keeps what it showed; without any state it stays hidden.
    }
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  if (!state) return null;

  const toggle = async (on: boolean) => {
    setMessage('');
    try {
      await setUpdateCheck(on);
    } catch {
      // The switch shows the stored value again after the reload.
    }
    await reload();
  };

  const check = async () => {
    setBusy('check');
    setMessage('');
    const outcome = await checkForUpdate();
    setMessage(
      outcome.kind === 'found'
        ? texts.update.found(outcome.version)
        : outcome.kind === 'latest'
          ? texts.update.latest
          : outcome.kind === 'not_ready'
            ? texts.update.notReady
            : texts.update.offline,
    );
    setBusy(null);
    await reload();
  };

  const install = async () => {
    setBusy('install');
    setMessage('');
    const code = await installUpdate();
    // On success the program restarts; the card stays busy until then.
    if (code === 'ok') return;
    setMessage(updateStatusText(code));
    setBusy(null);
    await reload();
  };

  const lastChecked = state.lastChecked ? texts.update.lastChecked(checkDateText(state.lastChecked)) : texts.update.neverChecked;

  return (
    <Card title={texts.update.title} aside={texts.update.current(state.current)}>
      {state.found !== '' && <p className={styles.found}>{texts.update.found(state.found)}</p>}
      <label className={styles.switch}>
        <input type="checkbox" checked={state.checkOn} onChange={(event) => void toggle(event.target.checked)} />
        <span className={styles.switchTitle}>{texts.update.autoTitle}</span>
      </label>
      <p className={styles.note}>{texts.update.autoBody}</p>
      <div className={styles.row}>
        <Button onClick={() => void check()} disabled={busy !== null}>
          {busy === 'check' ? texts.update.checking : texts.update.checkNow}
        </Button>
        <span className={styles.note}>{lastChecked}</span>
      </div>
      {message !== '' && (
        <p className={styles.message} role="status">
          {message}
        </p>
      )}
      {state.found !== '' && (
        <div className={styles.install}>
          <p>{texts.update.oneWay}</p>
          <p>{texts.update.willRestart}</p>
          {!state.canInstall && <p className={styles.blocked}>{updateStatusText(state.blocked || 'failed')}</p>}
          <div>
            <Button look="primary" onClick={() => void install()} disabled={busy !== null || !state.canInstall}>
              {busy === 'install' ? texts.update.installing : texts.update.install}
            </Button>
          </div>
        </div>
      )}
      <p className={styles.privacy}>
        <b>{texts.update.privacyTitle}</b>
        <br />
        {texts.update.privacyBody}
      </p>
    </Card>
  );
}
