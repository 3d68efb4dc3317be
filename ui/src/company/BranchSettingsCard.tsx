import { useEffect, useRef, useState } from 'react';
import { getLegalSettings, saveLegalSettings, setCostLock } from '../api/commands';
import type { StoreView } from '../api/types';
import { Button } from '../components/Button';
import { formatClock } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { Card, CardMessage } from '../settings/Card';
import { LegalSettingsCard } from '../settings/LegalSettingsCard';
import { nightPair } from '../settings/SettingsScreen';
import styles from './BranchSettingsCard.module.css';

const t = texts.companyBranch;

export interface BranchSettingsCardProps {
  // The store being configured; its commands reach it through the company screen's re-route.
  store: StoreView;
  // Reloads the company snapshot, so that the lock and the checks show the saved settings.
  onSaved: () => Promise<void>;
  onDirty: (dirty: boolean) => void;
}

interface Night {
  from: string;
  to: string;
}

const noNight: Night = { from: '', to: '' };

// The characters of a PIN as the person typing it counts them.
const pinLength = (pin: string) => [...pin.trim()].length;

// One store's cost lock, night hours and labour-law settings: the home store's settings price and
// check its people's work in every store.
export function BranchSettingsCard({ store, onSaved, onDirty }: BranchSettingsCardProps) {
  const [pin, setPin] = useState('');
  const [savedNight, setSavedNight] = useState<Night>(noNight);
  const [night, setNight] = useState<Night>(noNight);
  const [legalDirty, setLegalDirty] = useState(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let alive = true;
    getLegalSettings().then(
      (settings) => {
        if (!alive) return;
        const { nightFromMin, nightToMin } = settings as { nightFromMin?: number; nightToMin?: number };
        const loaded = {
          from: typeof nightFromMin === 'number' ? formatClock(nightFromMin) : '',
          to: typeof nightToMin === 'number' ? formatClock(nightToMin) : '',
        };
        setSavedNight(loaded);
        setNight(loaded);
      },
      (failure: unknown) => alive && setError(errorMessage(failure)),
    );
    return () => {
      alive = false;
    };
  }, []);

  const nightChanged = night.from !== savedNight.from || night.to !== savedNight.to;
  const dirty = legalDirty || pin !== '' || nightChanged;
  const report = useRef(onDirty);
  report.current = onDirty;
  useEffect(() => {
    report.current(dirty);
  }, [dirty]);
  useEffect(() => () => report.current(false), []);

  const run = async (work: () => Promise<string | null>) => {
    setError('');
    setNotice('');
    setBusy(true);
    try {
      const done = await work();
      if (done !== null) setNotice(done);
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const lock = (on: boolean) =>
    run(async () => {
      await setCostLock(on, on ? pin : null);
      setPin('');
      await onSaved();
      return on ? t.pinSaved : t.pinRemoved;
    });

  const saveNight = () => {
    const pair = nightPair(night.from, night.to);
    if (!pair) {
      setNotice('');
      setError(texts.check.timeShape);
      return;
    }
    void run(async () => {
      await saveLegalSettings([
        ['night_from_min', String(pair[0])],
        ['night_to_min', String(pair[1])],
      ]);
      const shown = { from: formatClock(pair[0]), to: formatClock(pair[1]) };
      setSavedNight(shown);
      setNight(shown);
      await onSaved();
      return t.nightSaved;
    });
  };

  const revertNight = () => {
    setNight(savedNight);
    setError('');
    setNotice('');
  };

  const locked = store.store.costLocked;

  return (
    <div className={styles.area}>
      <Card title={t.title(store.name)}>
        <p className={styles.hint}>{t.hint}</p>

        <section className={styles.section} aria-label={t.pinSection}>
          <h3 className={styles.heading}>{t.pinSection}</h3>
          <p className={styles.hint}>{t.pinHint}</p>
          {locked ? (
            <div className={styles.row}>
              <span className={styles.on}>{t.pinIsSet}</span>
              <Button disabled={busy} onClick={() => void lock(false)}>
                {t.pinRemove}
              </Button>
            </div>
          ) : (
            <div className={styles.row}>
              <label className={styles.field}>
                {t.pinField}
                <input
                  className={styles.pin}
                  type="password"
                  autoComplete="new-password"
                  maxLength={200}
                  aria-label={t.pinFieldLabel}
                  value={pin}
                  disabled={busy}
                  onChange={(event) => setPin(event.target.value)}
                />
              </label>
              <Button look="primary" disabled={busy || pinLength(pin) < 4} onClick={() => void lock(true)}>
                {t.pinSave}
              </Button>
              {pin !== '' && (
                <Button disabled={busy} onClick={() => setPin('')}>
                  {t.pinClear}
                </Button>
              )}
            </div>
          )}
        </section>

        <section className={styles.section} aria-label={t.nightSection}>
          <h3 className={styles.heading}>{t.nightSection}</h3>
          <div className={styles.row}>
            <label className={styles.field}>
              {t.nightFrom}
              <input
                className={styles.time}
                aria-label={t.nightFromLabel}
                value={night.from}
                disabled={busy}
                onChange={(event) => setNight({ ...night, from: event.target.value })}
              />
            </label>
            <label className={styles.field}>
              {t.nightTo}
              <input
                className={styles.time}
                aria-label={t.nightToLabel}
                value={night.to}
                disabled={busy}
                onChange={(event) => setNight({ ...night, to: event.target.value })}
              />
            </label>
            <Button look="primary" disabled={busy} onClick={saveNight}>
              {t.nightSave}
            </Button>
            <Button disabled={busy} onClick={revertNight}>
              {t.nightRevert}
            </Button>
          </div>
        </section>

        <CardMessage ok={notice} error={error} />
      </Card>
      <LegalSettingsCard onDirty={setLegalDirty} onSaved={onSaved} />
    </div>
  );
}
