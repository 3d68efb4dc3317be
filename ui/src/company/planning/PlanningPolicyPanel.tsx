import { useId, useState, type FormEvent } from 'react';
import type { Id, PersonProfile, PlanningPolicy } from '../../api/types';
import { Card } from '../../conditions/Card';
import { errorMessage } from '../../lib/errorMessage';
import { texts } from '../../lib/texts';
import type { PanelProps } from './HelpRulesPanel';
import shell from '../CompanyScreen.module.css';
import styles from './Planning.module.css';
import {
  classOf,
  clonePolicy,
  inRange,
  policyChanged,
  shownProfile,
  smallNumber,
  withClass,
  withProfile,
  type ClassKind,
} from './policyEdits';
import { SaveBar } from './SaveBar';
import { useDirtyReport } from './useDirtyReport';

const t = texts.companyPlanning;

const grades: readonly { value: string; label: string }[] = [
  { value: 'unspecified', label: t.gradeUnspecified },
  { value: 'senior', label: t.gradeSenior },
  { value: 'middle', label: t.gradeMiddle },
  { value: 'junior', label: t.gradeJunior },
];

type Switch = 'enabled' | 'balanceShifts' | 'mixGrades' | 'assignLateTasks';

// Headquarters' extra planning rules for all stores: the switch, rest days and consecutive days,
// the planning options, the early/late class of each store pattern and each person's grade,
// late tasks and jinjer number. Saved whole, as one policy.
export function PlanningPolicyPanel({ snapshot, run, onDirty }: PanelProps) {
  const stored = snapshot.planningPolicy;
  // null until the first edit: an untouched form follows the snapshot as it is reloaded.
  const [draft, setDraft] = useState<PlanningPolicy | null>(null);
  const policy = draft ?? stored;
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [saved, setSaved] = useState(false);
  const ids = { rest: useId(), consecutive: useId() };

  const dirty = policyChanged(policy, stored);
  useDirtyReport(dirty, onDirty);

  // Edits work on a deep copy, so the snapshot's own policy is never touched.
  const edit = (change: (copy: PlanningPolicy) => PlanningPolicy) => {
    setDraft(change(draft ?? clonePolicy(stored)));
    setSaved(false);
  };
  const setValue = <K extends keyof PlanningPolicy>(key: K, value: PlanningPolicy[K]) =>
    edit((copy) => ({ ...copy, [key]: value }));
  const setProfile = (personId: Id, change: Partial<Omit<PersonProfile, 'personId'>>) =>
    edit((copy) => withProfile(copy, personId, change));
  const setClass = (storeId: Id, patternId: Id, kind: ClassKind | null) =>
    edit((copy) => withClass(copy, storeId, patternId, kind));

  const limitsValid = inRange(policy.restDaysPerBlock, 6) && inRange(policy.maxConsecutive, 31);

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (!dirty || busy || !limitsValid) return;
    setBusy(true);
    setError('');
    try {
      await run('planning_policy', { policy });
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

  const check = (key: Switch, label: string) => (
    <label className={styles.box}>
      <input type="checkbox" checked={policy[key]} onChange={(event) => setValue(key, event.target.checked)} />
      {label}
    </label>
  );

  return (
    <form className={styles.panel} onSubmit={(event) => void submit(event)}>
      <div className={styles.intro}>
        <h2 className={shell.heading}>{t.title}</h2>
        <p className={shell.lead}>{t.lead}</p>
      </div>

      <Card title={t.restSection} label={t.restSection}>
        {check('enabled', t.enabled)}
        <div className={styles.field}>
          <label className={styles.label} htmlFor={ids.rest}>
            {t.restDays}
          </label>
          <input
            id={ids.rest}
            className={`${styles.input} ${styles.number}`}
            type="number"
            min={0}
            max={6}
            step={1}
            value={policy.restDaysPerBlock}
            onChange={(event) => setValue('restDaysPerBlock', smallNumber(event.target.value))}
          />
          <span>{t.restDaysUnit}</span>
        </div>
        <div className={styles.field}>
          <label className={styles.label} htmlFor={ids.consecutive}>
            {t.maxConsecutive}
          </label>
          <input
            id={ids.consecutive}
            className={`${styles.input} ${styles.number}`}
            type="number"
            min={0}
            max={31}
            step={1}
            value={policy.maxConsecutive}
            onChange={(event) => setValue('maxConsecutive', smallNumber(event.target.value))}
          />
          <span>{t.maxConsecutiveUnit}</span>
        </div>
        <p className={styles.hint}>{t.restHint}</p>
        {check('balanceShifts', t.balanceShifts)}
        {check('mixGrades', t.mixGrades)}
        {check('assignLateTasks', t.assignLateTasks)}
      </Card>

      <Card title={t.classSection} hint={t.classHint} label={t.classSection}>
        {snapshot.stores.map((store) => (
          <fieldset key={store.id} className={styles.store}>
            <legend className={styles.storeName}>{store.name}</legend>
            <div className={styles.classes}>
              {store.patterns.map((pattern) => (
                <label key={pattern.id} className={styles.classChoice}>
                  <span>{pattern.name}</span>
                  <select
                    className={styles.input}
                    value={classOf(policy, store.id, pattern.id) ?? ''}
                    onChange={(event) =>
                      setClass(store.id, pattern.id, event.target.value === '' ? null : (event.target.value as ClassKind))
                    }
                  >
                    <option value="">{t.classNone}</option>
                    <option value="early">{t.classEarly}</option>
                    <option value="late">{t.classLate}</option>
                  </select>
                </label>
              ))}
            </div>
          </fieldset>
        ))}
      </Card>

      <Card title={t.peopleSection} hint={t.peopleHint} label={t.peopleSection}>
        <table className={styles.table}>
          <thead>
            <tr>
              <th>{t.person}</th>
              <th>{t.grade}</th>
              <th className={styles.center}>{t.canClean}</th>
              <th className={styles.center}>{t.canClose}</th>
              <th>{t.jinjerId}</th>
            </tr>
          </thead>
          <tbody>
            {snapshot.people.map(({ staff }) => {
              const profile = shownProfile(policy, staff.id);
              return (
                <tr key={staff.id}>
                  <td className={styles.name}>{staff.name}</td>
                  <td>
                    <select
                      className={styles.input}
                      aria-label={t.gradeLabel(staff.name)}
                      value={profile.grade}
                      onChange={(event) => setProfile(staff.id, { grade: event.target.value })}
                    >
                      {grades.map((grade) => (
                        <option key={grade.value} value={grade.value}>
                          {grade.label}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td className={styles.center}>
                    <input
                      type="checkbox"
                      aria-label={t.canCleanLabel(staff.name)}
                      checked={profile.canClean}
                      onChange={(event) => setProfile(staff.id, { canClean: event.target.checked })}
                    />
                  </td>
                  <td className={styles.center}>
                    <input
                      type="checkbox"
                      aria-label={t.canCloseLabel(staff.name)}
                      checked={profile.canClose}
                      onChange={(event) => setProfile(staff.id, { canClose: event.target.checked })}
                    />
                  </td>
                  <td>
                    <input
                      className={`${styles.input} ${styles.jinjer}`}
                      aria-label={t.jinjerLabel(staff.name)}
                      maxLength={80}
                      value={profile.jinjerId}
                      onChange={(event) => setProfile(staff.id, { jinjerId: event.target.value.trim() })}
                    />
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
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
