import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { Id, Role, StaffInput } from '../api/types';
import { Button } from '../components/Button';
import { useOneAtATime } from '../components/useOneAtATime';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { Modal } from '../components/Modal';
import { ageFromBirthday, formatMinutes } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import styles from './StaffForm.module.css';
import {
  commonWeekHours,
  dateFromTexts,
  dateTexts,
  numberOrNull,
  staffFormProblem,
  staffInputToSave,
  type DateTexts,
  type FormTexts,
} from './staffForm';
import { WeekdayPicker } from './WeekdayPicker';
import { WeekHoursEditor } from '../conditions/WeekHoursEditor';

export interface StaffFormProps {
  initial: StaffInput;
  roles: Role[];
  onSave: (record: StaffInput) => Promise<unknown>;
  onClose: () => void;
  onAddRole: (name: string) => Promise<unknown>;
  // Pay fields are there only while the cost is open to the manager.
  payVisible?: boolean;
  // Days of duty the person has in the month on screen: retiring them hides those days.
  dutyDays?: number;
}

interface Pending {
  body: string;
  okLabel: string;
  action: () => void;
}

const employments = ['full_time', 'part_time', 'part', 'other'] as const;
const statuses = ['active', 'leave', 'retired'] as const;
const t = texts.staffForm;

function textsOf(record: StaffInput): FormTexts {
  return {
    birthday: dateTexts(record.birthday),
    startedOn: dateTexts(record.startedOn),
    from: formatMinutes(record.availableFrom),
    to: formatMinutes(record.availableTo),
  };
}

// The dialog in which a person is added or their conditions changed.
export function StaffForm({ initial, roles, onSave, onClose, onAddRole, payVisible = true, dutyDays = 0 }: StaffFormProps) {
  const [record, setRecord] = useState<StaffInput>(initial);
  const [formTexts, setFormTexts] = useState<FormTexts>(() => textsOf(initial));
  const [opened] = useState(() => JSON.stringify({ record: initial, texts: textsOf(initial) }));
  const [detailsOpen, setDetailsOpen] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [pending, setPending] = useState<Pending | null>(null);
  const [newRole, setNewRole] = useState<string | null>(null);
  const errorLine = useRef<HTMLParagraphElement>(null);

  const isNew = initial.id === null;
  const change = (patch: Partial<StaffInput>) => setRecord((r) => ({ ...r, ...patch }));
  const changeTexts = (patch: Partial<FormTexts>) => setFormTexts((f) => ({ ...f, ...patch }));
  const shownRoles = roles.filter((role) => role.active || initial.roleIds.includes(role.id));
  const age = ageFromBirthday(dateFromTexts(formTexts.birthday));
  const common = useMemo(
    () => commonWeekHours(record.availableWeekdays, formTexts.from, formTexts.to),
    [record.availableWeekdays, formTexts.from, formTexts.to],
  );

  const showError = setError;
  useEffect(() => {
    // The message stands at the top of a body that may have scrolled down to the details.
    if (error !== null) errorLine.current?.scrollIntoView?.({ block: 'nearest' });
  }, [error]);

  const { run: save, busy: saving } = useOneAtATime(async () => {
    try {
      await onSave(staffInputToSave(record, formTexts));
    } catch (e) {
      showError(errorMessage(e));
    }
  });

  const submit = () => {
    const problem = staffFormProblem(record, formTexts, isNew ? null : initial.name);
    if (problem !== null) {
      setDetailsOpen(true);
      showError(problem);
      return;
    }
    setError(null);
    if (initial.status === 'active' && record.status !== 'active' && dutyDays > 0) {
      setPending({
        body: texts.check.statusHidesShift(record.name.trim() || t.thisPerson, dutyDays),
        okLabel: texts.confirm.ok,
        action: save,
      });
      return;
    }
    save();
  };

  const requestClose = () => {
    if (JSON.stringify({ record, texts: formTexts }) === opened) {
      onClose();
      return;
    }
    setPending({ body: texts.check.discard, okLabel: texts.confirm.close, action: onClose });
  };

  const { run: sendRole, busy: addingRole } = useOneAtATime(async (name: string) => {
    try {
      await onAddRole(name);
      setNewRole(null);
    } catch (e) {
      showError(errorMessage(e));
    }
  });
  const addRole = () => {
    if (newRole === null) return;
    const name = newRole.trim();
    if (name === '' || roles.some((role) => role.name.trim() === name)) {
      setNewRole(null);
      return;
    }
    sendRole(name);
  };

  const toggleRole = (id: Id) =>
    change({ roleIds: record.roleIds.includes(id) ? record.roleIds.filter((r) => r !== id) : [...record.roleIds, id] });

  const numberField = (field: keyof StaffInput, label: string, unit: string, min: number, max?: number) => (
    <Row label={label}>
      <input
        type="number"
        className={styles.number}
        aria-label={label}
        min={min}
        max={max}
        value={(record[field] as number | null) ?? ''}
        onChange={(e) => change({ [field]: numberOrNull(e.target.value) })}
      />
      <span>{unit}</span>
    </Row>
  );

  const dateField = (key: 'birthday' | 'startedOn', label: string, extra?: ReactNode) => {
    const value = formTexts[key];
    const part = (part: keyof DateTexts, unit: string, className: string | undefined) => (
      <>
        <input
          type="text"
          inputMode="numeric"
          className={className}
          aria-label={`${label}の${unit}`}
          value={value[part]}
          onChange={(e) => changeTexts({ [key]: { ...value, [part]: e.target.value } })}
        />
        <span>{unit}</span>
      </>
    );
    return (
      <Row label={label}>
        {part('year', t.year, styles.year)}
        {part('month', t.month, styles.monthDay)}
        {part('day', t.day, styles.monthDay)}
        {extra}
      </Row>
    );
  };

  return (
    <>
      <Modal
        title={isNew ? t.titleAdd : t.titleEdit}
        onClose={requestClose}
        busy={saving}
        width={560}
        footer={
          <>
            <Button onClick={requestClose} disabled={saving}>
              {t.cancel}
            </Button>
            <Button look="primary" onClick={submit} disabled={saving || record.name.trim() === ''}>
              {isNew ? t.add : t.save}
            </Button>
          </>
        }
      >
        <div className={styles.form}>
          {error && (
            <p ref={errorLine} className={styles.error} role="alert">
              {error}
            </p>
          )}
          <Row label={t.name} required>
            <input
              type="text"
              className={styles.name}
              aria-label={t.name}
              placeholder={t.namePlaceholder}
              autoFocus
              value={record.name}
              onChange={(e) => change({ name: e.target.value })}
            />
          </Row>
          <Row label={t.employment}>
            <div className={styles.choices} role="radiogroup" aria-label={t.employment}>
              {employments.map((code) => (
                <label key={code} className={styles.choice}>
                  <input
                    type="radio"
                    name="employment"
                    checked={record.employment === code}
                    onChange={() => change({ employment: code })}
                  />
                  {texts.option.employment[code]}
                </label>
              ))}
            </div>
          </Row>
          <Row label={t.roles}>
            <div className={styles.choices}>
              {shownRoles.map((role) => (
                <label key={role.id} className={styles.choice}>
                  <input type="checkbox" checked={record.roleIds.includes(role.id)} onChange={() => toggleRole(role.id)} />
                  {role.name}
                </label>
              ))}
              {newRole === null ? (
                <button type="button" className={styles.dashed} onClick={() => setNewRole('')}>
                  {`＋ ${t.addRole}`}
                </button>
              ) : (
                <span className={styles.newRole}>
                  <input
                    type="text"
                    aria-label={t.addRolePlaceholder}
                    placeholder={t.addRolePlaceholder}
                    autoFocus
                    value={newRole}
                    disabled={addingRole}
                    onChange={(e) => setNewRole(e.target.value)}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') {
                        e.preventDefault();
                        addRole();
                      } else if (e.key === 'Escape') {
                        // Only the box closes, not the form around it.
                        e.stopPropagation();
                        setNewRole(null);
                      }
                    }}
                  />
                  <Button onClick={() => addRole()} disabled={addingRole}>
                    {t.addRoleOk}
                  </Button>
                </span>
              )}
            </div>
          </Row>
          <Row label={t.availableWeekdays}>
            <WeekdayPicker
              label={t.availableWeekdays}
              mask={record.availableWeekdays}
              onChange={(mask) => change({ availableWeekdays: mask })}
            />
          </Row>
          <details className={styles.fold} open={(initial.weeklyHours ?? []).some((entry) => entry != null) || undefined}>
            <summary>{t.weekHours}</summary>
            <p className={styles.hint}>{t.weekHoursHint}</p>
            <WeekHoursEditor
              value={record.weeklyHours ?? []}
              onChange={(weeklyHours) => change({ weeklyHours })}
              common={common}
            />
            <p className={styles.hint}>{t.weekHoursNote}</p>
          </details>
          <button
            type="button"
            className={styles.toggle}
            aria-expanded={detailsOpen}
            onClick={() => setDetailsOpen((open) => !open)}
          >
            {`${detailsOpen ? '▾' : '▸'} ${t.detailsOpen}`}
          </button>
          {detailsOpen && (
            <div className={styles.details}>
              <Row label={t.availableTime}>
                <input
                  type="text"
                  className={styles.time}
                  aria-label={`${t.availableTime}（から）`}
                  placeholder={t.fromPlaceholder}
                  value={formTexts.from}
                  onChange={(e) => changeTexts({ from: e.target.value })}
                />
                <span>〜</span>
                <input
                  type="text"
                  className={styles.time}
                  aria-label={`${t.availableTime}（まで）`}
                  placeholder={t.toPlaceholder}
                  value={formTexts.to}
                  onChange={(e) => changeTexts({ to: e.target.value })}
                />
              </Row>
              <Row label={t.fixedWeekdays}>
                <WeekdayPicker
                  label={t.fixedWeekdays}
                  mask={record.fixedWeekdays}
                  onChange={(mask) => change({ fixedWeekdays: mask })}
                />
              </Row>
              {numberField('desiredDays', t.desiredDays, t.unitDays, 0, 31)}
              {numberField('desiredHours', t.desiredHours, t.unitHours, 0, 400)}
              {numberField('maxConsecutive', t.maxConsecutive, t.unitUntilDays, 1, 31)}
              {payVisible && (
                <>
                  {numberField('hourlyWage', t.hourlyWage, t.unitYen, 0)}
                  {numberField('monthlyWage', t.monthlyWage, t.unitYen, 0)}
                  {numberField('commuteFee', t.commuteFee, t.unitYen, 0)}
                  {numberField('allowance', t.allowance, t.unitYen, 0)}
                </>
              )}
              {dateField('birthday', t.birthday, age !== null && <strong>{t.age(age)}</strong>)}
              <Row label={t.status}>
                <div className={styles.choices} role="radiogroup" aria-label={t.status}>
                  {statuses.map((code) => (
                    <label key={code} className={styles.choice}>
                      <input
                        type="radio"
                        name="status"
                        checked={record.status === code}
                        onChange={() => change({ status: code })}
                      />
                      {texts.option.status[code]}
                    </label>
                  ))}
                </div>
              </Row>
              {dateField('startedOn', t.startedOn)}
            </div>
          )}
        </div>
      </Modal>
      {pending && (
        <ConfirmDialog
          body={pending.body}
          okLabel={pending.okLabel}
          onCancel={() => setPending(null)}
          onOk={() => {
            const { action } = pending;
            setPending(null);
            action();
          }}
        />
      )}
    </>
  );
}

function Row({ label, required = false, children }: { label: string; required?: boolean; children: ReactNode }) {
  return (
    <div className={styles.row}>
      <span className={styles.label}>
        {label}
        {required && <span className={styles.required}>　※</span>}
      </span>
      <div className={styles.field}>{children}</div>
    </div>
  );
}
