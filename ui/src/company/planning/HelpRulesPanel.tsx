import { useId, useRef, useState, type FormEvent } from 'react';
import type { Id, Snapshot } from '../../api/types';
import { Button } from '../../components/Button';
import { Card } from '../../conditions/Card';
import { formatClock } from '../../lib/dates';
import { errorMessage } from '../../lib/errorMessage';
import { texts } from '../../lib/texts';
import type { RunOp } from '../runOp';
import { helpRulesChanged, helpRulesOf, isEarly, travelMinutes, withEarly, withPair, type HelpRules } from './helpRules';
import shell from '../CompanyScreen.module.css';
import styles from './Planning.module.css';
import { SaveBar } from './SaveBar';
import { useDirtyReport } from './useDirtyReport';

const t = texts.companyHelp;

export interface PanelProps {
  snapshot: Snapshot;
  run: RunOp;
  onDirty: (on: boolean) => void;
}

// Travel minutes between the stores and the patterns counted as early shifts, for all stores.
// Nothing is sent before the save button; then the three values go at once.
export function HelpRulesPanel({ snapshot, run, onDirty }: PanelProps) {
  // null until the first edit: an untouched form follows the snapshot as it is reloaded.
  const [draft, setDraft] = useState<HelpRules | null>(null);
  const rules = draft ?? helpRulesOf(snapshot);
  const [storeA, setStoreA] = useState<Id>(() => snapshot.stores[0]?.id ?? 1);
  const [storeB, setStoreB] = useState<Id>(() => (snapshot.stores[1] ?? snapshot.stores[0])?.id ?? 1);
  const [pairMinutes, setPairMinutes] = useState('30');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [saved, setSaved] = useState(false);
  const ids = { default: useId(), a: useId(), b: useId(), pair: useId() };
  const pairInput = useRef<HTMLInputElement>(null);

  const dirty = helpRulesChanged(rules, snapshot);
  useDirtyReport(dirty, onDirty);

  const edit = (change: Partial<HelpRules>) => {
    setDraft({ ...rules, ...change });
    setSaved(false);
  };

  const storeName = (id: Id) => snapshot.stores.find((s) => s.id === id)?.name ?? String(id);
  const defaultMinutes = travelMinutes(rules.defaultMinutes);
  const pair = travelMinutes(pairMinutes);
  // Not needed to save, but a value out of its limits holds the form back like any other.
  const pairOutOfRange = pairMinutes.trim() !== '' && pair === null;

  const storeOptions = snapshot.stores.map((store) => (
    <option key={store.id} value={store.id}>
      {store.name}
    </option>
  ));

  const addPair = () => {
    if (storeA === storeB) {
      setError(t.sameStore);
      return;
    }
    if (pair === null) {
      // The field's own limits tell the user what is wrong.
      pairInput.current?.reportValidity();
      return;
    }
    edit({ travel: withPair(rules.travel, storeA, storeB, pair) });
    setError('');
  };

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (!dirty || busy || defaultMinutes === null || pairOutOfRange) return;
    setBusy(true);
    setError('');
    try {
      await run('rules', {
        defaultTravelMinutes: defaultMinutes,
        travel: rules.travel,
        earlyPatterns: rules.earlyPatterns,
      });
      setSaved(true);
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const revert = () => {
    setDraft(null);
    setError('');
    setSaved(false);
  };

  return (
    <form className={styles.panel} onSubmit={(event) => void submit(event)}>
      <div className={styles.intro}>
        <h2 className={shell.heading}>{t.title}</h2>
        <p className={shell.lead}>{t.lead}</p>
      </div>

      <Card title={t.travelSection} label={t.travelSection}>
        <div className={styles.field}>
          <label className={styles.label} htmlFor={ids.default}>
            {t.defaultMinutes}
          </label>
          <input
            id={ids.default}
            className={`${styles.input} ${styles.number}`}
            type="number"
            required
            min={0}
            max={180}
            step={1}
            value={rules.defaultMinutes}
            onChange={(event) => edit({ defaultMinutes: event.target.value })}
          />
        </div>
        <p className={styles.hint}>{t.defaultHint}</p>

        <h3 className={styles.subheading}>{t.pairSection}</h3>
        <div className={styles.pairRow}>
          <div className={styles.pairField}>
            <label htmlFor={ids.a}>{t.storeA}</label>
            <select id={ids.a} className={styles.input} value={storeA} onChange={(e) => setStoreA(Number(e.target.value))}>
              {storeOptions}
            </select>
          </div>
          <span className={styles.pairSign} aria-hidden="true">
            {t.pairSign}
          </span>
          <div className={styles.pairField}>
            <label htmlFor={ids.b}>{t.storeB}</label>
            <select id={ids.b} className={styles.input} value={storeB} onChange={(e) => setStoreB(Number(e.target.value))}>
              {storeOptions}
            </select>
          </div>
          <div className={styles.pairField}>
            <label htmlFor={ids.pair}>{t.pairMinutes}</label>
            <span className={styles.withUnit}>
              <input
                id={ids.pair}
                ref={pairInput}
                className={`${styles.input} ${styles.number}`}
                type="number"
                min={0}
                max={180}
                step={1}
                value={pairMinutes}
                onChange={(event) => setPairMinutes(event.target.value)}
                onKeyDown={(event) => {
                  // Enter here means this pair, not the whole form.
                  if (event.key !== 'Enter') return;
                  event.preventDefault();
                  addPair();
                }}
              />
              {t.minutesUnit}
            </span>
          </div>
          <Button onClick={addPair}>{t.addPair}</Button>
        </div>
        {rules.travel.length > 0 && (
          <table className={styles.table}>
            <tbody>
              {rules.travel.map((entry) => (
                <tr key={`${entry.storeA}-${entry.storeB}`}>
                  <td>{[storeName(entry.storeA), storeName(entry.storeB)].join(t.pairJoin)}</td>
                  <td className={styles.minutes}>{t.pairMinutesText(entry.minutes)}</td>
                  <td>
                    <button
                      type="button"
                      className={styles.link}
                      onClick={() => edit({ travel: rules.travel.filter((other) => other !== entry) })}
                    >
                      {t.removePair}
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </Card>

      <Card title={t.earlySection} hint={t.earlyHint} label={t.earlySection}>
        {snapshot.stores.map((store) => (
          <fieldset key={store.id} className={styles.store}>
            <legend className={styles.storeName}>{store.name}</legend>
            <div className={styles.boxes}>
              {store.patterns.map((pattern) => (
                <label key={pattern.id} className={styles.box}>
                  <input
                    type="checkbox"
                    checked={isEarly(rules.earlyPatterns, store.id, pattern.id)}
                    onChange={(event) =>
                      edit({ earlyPatterns: withEarly(rules.earlyPatterns, store.id, pattern.id, event.target.checked) })
                    }
                  />
                  {t.patternLabel(pattern.name, formatClock(pattern.startMin), formatClock(pattern.endMin))}
                </label>
              ))}
            </div>
          </fieldset>
        ))}
      </Card>

      <SaveBar
        error={error}
        notice={saved ? t.saved : ''}
        busy={busy}
        dirty={dirty}
        revertLabel={t.revert}
        saveLabel={t.save}
        onRevert={revert}
      />
    </form>
  );
}
