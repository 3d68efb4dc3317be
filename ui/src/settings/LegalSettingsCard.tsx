import { useEffect, useRef, useState, type ReactNode } from 'react';
import { getLegalSettings, saveLegalSettings } from '../api/commands';
import { Button } from '../components/Button';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { conditionsChanged } from '../state/conditionsChanged';
import { Card, CardMessage } from './Card';
import {
  hoursText,
  legalSettingsToTexts,
  minutesOfHours,
  pairsToSave,
  sameValues,
  type HourKey,
  type LegalKey,
  type LegalValues,
} from './legalSettings';
import styles from './LegalSettingsCard.module.css';

export interface LegalSettingsCardProps {
  // Only where the card's changes can be left unsaved (the company screens).
  onDirty?: (dirty: boolean) => void;
  onSaved?: () => Promise<void> | void;
}

const l = texts.legal;
const weekdays = texts.format.weekdays;

// The labour-law settings of the store; only the settings that changed are saved.
export function LegalSettingsCard({ onDirty, onSaved }: LegalSettingsCardProps) {
  const [saved, setSaved] = useState<LegalValues | null>(null);
  const [current, setCurrent] = useState<LegalValues | null>(null);
  const [hourTexts, setHourTexts] = useState<Partial<Record<HourKey, string>>>({});
  const [error, setError] = useState('');
  const [ok, setOk] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let alive = true;
    getLegalSettings().then(
      (reply) => {
        if (!alive) return;
        const values = legalSettingsToTexts(reply);
        setSaved(values);
        setCurrent(values);
      },
      (failure: unknown) => alive && setError(errorMessage(failure)),
    );
    return () => {
      alive = false;
    };
  }, []);

  const dirtyReport = useRef(onDirty);
  dirtyReport.current = onDirty;
  const dirty = saved !== null && current !== null && (!sameValues(saved, current) || Object.keys(hourTexts).length > 0);
  useEffect(() => {
    dirtyReport.current?.(dirty);
  }, [dirty]);
  useEffect(() => () => dirtyReport.current?.(false), []);

  if (!saved || !current) {
    return error !== '' ? (
      <p className={styles.loadError} role="alert">
        {error}
      </p>
    ) : null;
  }

  const set = (key: LegalKey, value: string | null) => {
    setCurrent({ ...current, [key]: value });
    setError('');
    setOk('');
  };
  const typeHours = (key: HourKey, text: string) => {
    setHourTexts({ ...hourTexts, [key]: text });
    const minutes = minutesOfHours(text);
    if (minutes !== null) set(key, String(minutes));
  };

  const save = async () => {
    setError('');
    setOk('');
    const outcome = pairsToSave(saved, current, hourTexts);
    if ('error' in outcome) {
      setError(outcome.error);
      return;
    }
    setBusy(true);
    try {
      if (outcome.pairs.length > 0) {
        await saveLegalSettings(outcome.pairs);
        // The roster's labour-law findings are weighed against these.
        void conditionsChanged();
      }
      await onSaved?.();
      setSaved(outcome.values);
      setCurrent(outcome.values);
      setHourTexts({});
      setOk(l.saved);
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const revert = () => {
    setCurrent(saved);
    setHourTexts({});
    setError('');
    setOk('');
  };

  const row = (label: string, field: ReactNode, unit?: string, hint?: string) => (
    <div className={styles.row}>
      <span className={styles.label}>{label}</span>
      <span className={styles.field}>
        {field}
        {unit && <span className={styles.unit}>{unit}</span>}
      </span>
      {hint && <span className={styles.hint}>{hint}</span>}
    </div>
  );
  const text = (key: LegalKey, label: string) => (
    <input className={styles.number} aria-label={label} value={current[key] ?? ''} onChange={(e) => set(key, e.target.value)} />
  );
  const hours = (key: HourKey, label: string) =>
    row(
      label,
      <input
        className={styles.number}
        aria-label={label}
        value={hourTexts[key] ?? hoursText(current[key])}
        onChange={(e) => typeHours(key, e.target.value)}
      />,
      l.hourUnit,
    );
  const check = (key: LegalKey, label: string) => (
    <label className={styles.check}>
      <input type="checkbox" checked={current[key] === '1'} onChange={(e) => set(key, e.target.checked ? '1' : '0')} />
      <span>{label}</span>
    </label>
  );
  const pick = (special: boolean, label: string) => {
    const chosen = (current.special_workplace === '1') === special;
    return (
      <label className={chosen ? `${styles.option} ${styles.chosen}` : styles.option}>
        <input
          type="radio"
          name="workplace"
          checked={chosen}
          onChange={() => {
            setCurrent({ ...current, special_workplace: special ? '1' : '0', weekly_limit_min: special ? '2640' : '2400' });
            setError('');
            setOk('');
          }}
        />
        {label}
      </label>
    );
  };

  const has36 = current.has_36 === '1';
  const minutes = (key: LegalKey) => texts.format.hours(Number(current[key] ?? 0) || 0);

  return (
    <Card title={l.title}>
      <p className={styles.intro}>{l.intro}</p>
      {onDirty && (
        <div>
          <Button onClick={revert}>{l.revert}</Button>
        </div>
      )}
      <p className={styles.disclaimer}>{l.disclaimer}</p>

      <div className={styles.group}>
        <h3 className={styles.groupTitle}>{l.weeklyPickTitle}</h3>
        <div className={styles.options}>
          {pick(false, l.weeklyPick40)}
          {pick(true, l.weeklyPick44)}
        </div>
        <p className={styles.hint}>{l.weeklyPickHint}</p>
        <p className={styles.hint}>{l.weeklyPickNotice}</p>
      </div>

      <div className={styles.group}>
        <h3 className={styles.groupTitle}>{l.holidayTitle}</h3>
        {row(l.holidayPerWeek, text('holiday_per_week', l.holidayPerWeek), l.holidayPerWeekUnit)}
        {row(
          l.legalHolidayWeekday,
          <select
            aria-label={l.legalHolidayWeekday}
            value={current.legal_holiday_weekday ?? ''}
            onChange={(e) => set('legal_holiday_weekday', e.target.value === '' ? null : e.target.value)}
          >
            <option value="">{l.legalHolidayNone}</option>
            {weekdays.map((w, i) => (
              <option key={i} value={String(i)}>
                {w}
              </option>
            ))}
          </select>,
          undefined,
          l.legalHolidayHint,
        )}
        {row(
          l.weekStart,
          <select aria-label={l.weekStart} value={current.week_start ?? '0'} onChange={(e) => set('week_start', e.target.value)}>
            {weekdays.map((w, i) => (
              <option key={i} value={String(i)}>
                {w}
              </option>
            ))}
          </select>,
          undefined,
          l.weekStartHint,
        )}
      </div>

      <div className={styles.group}>
        <h3 className={styles.groupTitle}>{l.otTitle}</h3>
        {check('has_36', l.has36)}
        <p className={styles.hint}>{l.has36Hint}</p>
        {has36 && (
          <div className={styles.indent}>
            {row(
              l.otYearStart,
              <select
                aria-label={l.otYearStart}
                value={current.ot_year_start_month ?? '4'}
                onChange={(e) => set('ot_year_start_month', e.target.value)}
              >
                {Array.from({ length: 12 }, (_, i) => (
                  <option key={i} value={String(i + 1)}>
                    {i + 1}
                  </option>
                ))}
              </select>,
              l.otYearStartUnit,
            )}
            {check('special_clause', l.specialClause)}
            <p className={styles.hint}>{l.specialClauseHint}</p>
          </div>
        )}
      </div>

      <div className={styles.group}>
        {check('flex_work', l.flexTitle)}
        <p className={styles.hint}>{l.flexHint}</p>
        {current.flex_work === '1' && <p className={styles.notice}>{l.flexOnNotice}</p>}
      </div>

      <div className={styles.group}>
        <h3 className={styles.groupTitle}>{l.rateTitle}</h3>
        {row(l.rateOvertime, text('rate_overtime', l.rateOvertime))}
        {row(l.rateOvertimeOver, text('rate_overtime_over', l.rateOvertimeOver))}
        {row(l.rateNight, text('rate_night', l.rateNight))}
        {row(l.rateHoliday, text('rate_holiday', l.rateHoliday))}
        <p className={styles.hint}>{l.rateHint}</p>
      </div>

      <div className={styles.group}>
        <h3 className={styles.groupTitle}>{l.minorTitle}</h3>
        {row(l.minorAge, text('minor_age', l.minorAge), l.minorAgeUnit)}
        <p className={styles.hint}>{l.minorHint}</p>
      </div>

      <details className={styles.source}>
        <summary>{l.sourceTitle}</summary>
        <div className={styles.group}>
          <h3 className={styles.groupTitle}>{l.basicTitle}</h3>
          {hours('daily_limit_min', l.dailyLimit)}
          {hours('weekly_limit_min', l.weeklyLimit)}
        </div>
        <div className={styles.group}>
          <h3 className={styles.groupTitle}>{l.breakTitle}</h3>
          <p>{l.breakRule(minutes('break_th1_min'), minutes('break_need1_min'))}</p>
          <p>{l.breakRule(minutes('break_th2_min'), minutes('break_need2_min'))}</p>
        </div>
        <div className={styles.group}>
          <h3 className={styles.groupTitle}>{l.otTitle}</h3>
          {hours('ot_month_limit_min', l.otMonthLimit)}
          {hours('ot_year_limit_min', l.otYearLimit)}
          {hours('ot_year_special_min', l.otYearSpecial)}
          {row(l.otMonthOverCount, text('ot_month_over_count', l.otMonthOverCount), l.otMonthOverCountUnit)}
          {hours('total_month_limit_min', l.totalMonthLimit)}
          <p className={styles.hint}>{l.totalMonthLimitHint}</p>
          {hours('total_avg_limit_min', l.totalAvgLimit)}
          <p className={styles.hint}>{l.totalAvgLimitHint}</p>
          {hours('ot_over_threshold_min', l.otOverThreshold)}
        </div>
        <p className={styles.hint}>{l.sourceBody}</p>
      </details>

      <div className={styles.footer}>
        <Button look="primary" onClick={() => void save()} disabled={busy}>
          {texts.staffForm.save}
        </Button>
        <CardMessage ok={ok} error={error} />
      </div>
    </Card>
  );
}
