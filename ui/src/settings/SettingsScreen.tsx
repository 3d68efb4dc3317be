import { useEffect, useState } from 'react';
import { getLegalSettings, openManual, saveLegalSettings, setCostLock } from '../api/commands';
import { Button } from '../components/Button';
import { formatMinutes, parseTime } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { conditionsChanged } from '../state/conditionsChanged';
import { useMonthStore } from '../state/monthStore';
import { useRecordsStore } from '../state/recordsStore';
import { UpdateCard } from '../update/UpdateCard';
import { BackupCard } from './BackupCard';
import { Card, CardMessage } from './Card';
import { CompanyEnableCard } from './CompanyEnableCard';
import { LegalSettingsCard } from './LegalSettingsCard';
import styles from './SettingsScreen.module.css';

// The maker's support page, set when the program is built.
const supportUrl = import.meta.env.VITE_NEMORIKA_SUPPORT_URL ?? '';

// One column of cards: manual, cost lock, night hours, labour-law settings, company mode,
// backups, updates and what this program is.
export function SettingsScreen() {
  const store = useMonthStore((s) => s.store);
  const error = useMonthStore((s) => s.error);

  if (!store) {
    return (
      <div className={styles.page}>
        {error && (
          <div className={styles.column}>
            <Card title={texts.loadFailed.title}>
              <p>{texts.loadFailed.body}</p>
              <p className={styles.error}>{error}</p>
              <p className={styles.muted}>{texts.loadFailed.what}</p>
              <div>
                <Button onClick={() => void useMonthStore.getState().load()}>{texts.loadFailed.retry}</Button>
              </div>
            </Card>
          </div>
        )}
      </div>
    );
  }

  return (
    <div className={styles.page}>
      <div className={styles.column}>
        <ManualCard />
        <PinCard locked={store.costLocked} />
        <NightCard />
        <LegalSettingsCard />
        <CompanyEnableCard />
        <BackupCard />
        <UpdateCard />
        <Card title={texts.settings.aboutTitle}>
          <p className={styles.muted}>
            {texts.settings.aboutBody}
            {texts.settings.aboutSupport(supportUrl)}
            {texts.settings.aboutDisclaimer}
            {texts.settings.aboutFont}
          </p>
        </Card>
      </div>
    </div>
  );
}

function ManualCard() {
  const [error, setError] = useState('');
  const open = async () => {
    setError('');
    try {
      await openManual(null);
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };
  return (
    <Card title={texts.manual.title}>
      <p>{texts.manual.body}</p>
      <div>
        <Button look="primary" onClick={() => void open()}>
          {texts.manual.open}
        </Button>
      </div>
      <CardMessage error={error} />
    </Card>
  );
}

function PinCard({ locked }: { locked: boolean }) {
  const [pin, setPin] = useState('');
  const [ok, setOk] = useState('');
  const [error, setError] = useState('');

  const change = async (on: boolean) => {
    setOk('');
    setError('');
    const trimmed = pin.trim();
    if (on && [...trimmed].length < 4) {
      setError(texts.pin.tooShort);
      return;
    }
    try {
      await setCostLock(on, on ? trimmed : null);
      if (on) setPin('');
      // A change of the lock ends any open look at the amounts.
      useRecordsStore.getState().lock();
      await useMonthStore.getState().load();
      setOk(on ? texts.pin.turnedOn : texts.pin.turnedOff);
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };

  return (
    <Card title={texts.pin.setTitle}>
      <p>{texts.pin.setBody}</p>
      <p className={styles.muted}>{texts.pin.setNote}</p>
      {locked ? (
        <>
          <p className={styles.on}>🔒 {texts.pin.turnedOn}</p>
          <div>
            <Button onClick={() => void change(false)}>{texts.pin.turnOff}</Button>
          </div>
        </>
      ) : (
        <div className={styles.row}>
          <input
            className={styles.pin}
            type="password"
            autoComplete="new-password"
            aria-label={texts.pin.newPin}
            placeholder={texts.pin.newPin}
            value={pin}
            onChange={(event) => setPin(event.target.value)}
          />
          <Button look="primary" onClick={() => void change(true)}>
            {texts.pin.savePin}
          </Button>
        </div>
      )}
      {/* The green line of a lock that is on already says it was set: the same words once more below would only repeat it. */}
      <CardMessage ok={locked && ok === texts.pin.turnedOn ? '' : ok} error={error} />
    </Card>
  );
}

// The end of the night band is kept on the next day when it is not after its start.
export function nightPair(fromText: string, toText: string): [number, number] | null {
  const from = parseTime(fromText);
  const to = parseTime(toText);
  if (from === null || to === null) return null;
  return [from, to <= from ? to + 1440 : to];
}

function NightCard() {
  const [from, setFrom] = useState('22:00');
  const [to, setTo] = useState('5:00');
  const [ok, setOk] = useState('');
  const [error, setError] = useState('');

  useEffect(() => {
    let alive = true;
    getLegalSettings().then(
      (settings) => {
        if (!alive) return;
        const { nightFromMin, nightToMin } = settings as { nightFromMin?: number; nightToMin?: number };
        if (typeof nightFromMin === 'number') setFrom(formatMinutes(nightFromMin % 1440));
        if (typeof nightToMin === 'number') setTo(formatMinutes(nightToMin % 1440));
      },
      // The fields keep the usual hours.
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, []);

  const save = async () => {
    setOk('');
    setError('');
    const pair = nightPair(from, to);
    if (!pair) {
      setError(texts.check.timeShape);
      return;
    }
    try {
      await saveLegalSettings([
        ['night_from_min', String(pair[0])],
        ['night_to_min', String(pair[1])],
      ]);
      // Night work is among what the roster's labour-law findings count.
      void conditionsChanged();
      setOk(texts.conditions.saved);
    } catch (failure) {
      setError(errorMessage(failure));
    }
  };

  return (
    <Card title={texts.settings.nightTitle}>
      <p>{texts.settings.nightBody}</p>
      <div className={styles.row}>
        <input className={styles.time} aria-label="夜の勤務のはじまり" value={from} onChange={(e) => setFrom(e.target.value)} />
        〜
        <input className={styles.time} aria-label="夜の勤務のおわり" value={to} onChange={(e) => setTo(e.target.value)} />
        <span className={styles.muted}>{texts.settings.nightNextDay}</span>
      </div>
      <div className={styles.row}>
        <Button look="primary" onClick={() => void save()}>
          {texts.staffForm.save}
        </Button>
        <CardMessage ok={ok} error={error} />
      </div>
    </Card>
  );
}
