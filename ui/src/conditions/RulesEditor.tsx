import { useEffect, useMemo, useState } from 'react';
import type { SchedulingRules } from '../api/types';
import { Button } from '../components/Button';
import { isoDate } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { useMonthStore } from '../state/monthStore';
import { useStaffStore } from '../state/staffStore';
import { DateNeedsPanel, PairsPanel, PatternRulesPanel, WeekdayNeedsPanel } from './RulesPanels';
import styles from './RulesEditor.module.css';
import { commonHours, hasFractionalCount, rulesChanged, workingRules } from './rulesDraft';
import { rulesTexts as t } from './rulesTexts';
import { WeekHoursEditor } from './WeekHoursEditor';

// While rules are unsaved, a reload or close of the page asks first. Only the card on screen
// guards: a draft left behind on another tab does not hold the page.
function useUnloadGuard(active: boolean) {
  useEffect(() => {
    if (!active) return undefined;
    const guard = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      event.returnValue = '';
      return '';
    };
    window.addEventListener('beforeunload', guard);
    return () => window.removeEventListener('beforeunload', guard);
  }, [active]);
}

// The card of the scheduling rules: the whole document is one draft, kept by the month store so
// that it survives leaving the tab, and saved in one command whose checks are the core's.
export function RulesEditor() {
  const store = useMonthStore((s) => s.store);
  const stored = useMonthStore((s) => s.rules);
  const draft = useMonthStore((s) => s.schedulingDraft);
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const patterns = useMonthStore((s) => s.patterns);
  const roles = useStaffStore((s) => s.roles);
  const staff = useStaffStore((s) => s.staff);

  const [tab, setTab] = useState(0);
  const [weekday, setWeekday] = useState(1);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const [saved, setSaved] = useState(false);
  const [date, setDate] = useState(() => isoDate(year, month, 1));

  const working = workingRules(draft, stored);
  const changed = rulesChanged(working, stored);
  const common = useMemo(() => commonHours(store), [store]);
  useUnloadGuard(draft !== null);

  const edit = (next: SchedulingRules) => {
    useMonthStore.getState().setSchedulingDraft(next);
    setError('');
    setSaved(false);
  };
  const editList = <K extends keyof SchedulingRules>(key: K, list: SchedulingRules[K]) => edit({ ...working, [key]: list });

  async function save() {
    if (hasFractionalCount(working)) {
      setError(t.wholeCount);
      return;
    }
    setError('');
    setSaving(true);
    try {
      await useMonthStore.getState().saveRules(working);
      setSaved(true);
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setSaving(false);
    }
  }

  const revert = () => {
    useMonthStore.getState().setSchedulingDraft(null);
    setError('');
  };

  return (
    <section className={styles.card} aria-labelledby="rules-title">
      <header className={styles.head}>
        <h2 id="rules-title" className={styles.title}>
          {t.title}
        </h2>
        <p className={styles.hint}>{t.hint}</p>
      </header>
      <div className={styles.tabs} role="tablist" aria-label={t.title}>
        {t.tabs.map((label, i) => (
          <button
            key={label}
            type="button"
            role="tab"
            aria-selected={tab === i}
            className={tab === i ? `${styles.tab} ${styles.tabOn}` : styles.tab}
            onClick={() => setTab(i)}
          >
            {label}
          </button>
        ))}
      </div>
      <div className={styles.body} role="tabpanel" aria-label={t.tabs[tab]}>
        {tab === 0 && (
          <>
            <p className={styles.hint}>{t.hoursHint}</p>
            <WeekHoursEditor
              value={working.openingHours}
              common={common}
              closedLabel={t.hoursClosed}
              onChange={(week) => editList('openingHours', week)}
            />
            <p className={styles.hint}>{t.hoursCalendarHint}</p>
          </>
        )}
        {tab === 1 && (
          <WeekdayNeedsPanel
            rules={working}
            common={common}
            roles={roles}
            weekday={weekday}
            onWeekday={setWeekday}
            onEdit={edit}
          />
        )}
        {tab === 2 && <DateNeedsPanel rules={working} roles={roles} date={date} onDate={setDate} onEdit={edit} />}
        {tab === 3 && <PairsPanel pairs={working.pairs} staff={staff} onError={setError} onEdit={(pairs) => editList('pairs', pairs)} />}
        {tab === 4 && (
          <PatternRulesPanel
            patterns={patterns}
            rules={working.patternRules}
            onEdit={(patternRules) => editList('patternRules', patternRules)}
          />
        )}
        {error && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
      </div>
      <footer className={styles.foot}>
        <Button look="primary" disabled={!changed || saving} onClick={() => void save()}>
          {saving ? t.saving : t.save}
        </Button>
        {changed && (
          <Button disabled={saving} onClick={revert}>
            {t.revert}
          </Button>
        )}
        {changed ? (
          <span className={styles.unsaved}>{t.unsaved}</span>
        ) : (
          saved && <span className={styles.saved}>{t.saved}</span>
        )}
      </footer>
    </section>
  );
}
