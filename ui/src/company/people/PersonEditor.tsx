import { useEffect, useId, useRef, useState } from 'react';
import type { Person, Snapshot } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { WeekHoursEditor } from '../../conditions/WeekHoursEditor';
import { hasWeekday, toggleWeekday } from '../../lib/dates';
import { nameLengthOk } from '../../lib/staffName';
import { texts } from '../../lib/texts';
import type { RunOp } from '../runOp';
import { TimeInput } from '../TimeInput';
import { useDialogOp } from '../useDialogOp';
import { NumberBox } from './NumberBox';
import styles from './People.module.css';
import {
  clockField,
  commonHours,
  copyConditions,
  fromClockField,
  withHome,
  withMembership,
  withRole,
} from './peopleModel';

const p = texts.companyPeople;

export interface PersonEditorProps {
  // A copy the editor may keep changing until it is saved or dropped.
  person: Person;
  snapshot: Snapshot;
  runOp: RunOp;
  onClose: () => void;
}

// One person's conditions across all stores; saving confirms them, so the planner counts the
// person from then on.
export function PersonEditor({ person: start, snapshot, runOp, onClose }: PersonEditorProps) {
  const formId = useId();
  const ids = {
    name: useId(),
    copy: useId(),
    home: useId(),
    status: useId(),
    maxHours: useId(),
    maxEarly: useId(),
    maxConsecutive: useId(),
    from: useId(),
    desiredDays: useId(),
    desiredHours: useId(),
    startedOn: useId(),
  };
  const [person, setPerson] = useState<Person>(start);
  const [copyFrom, setCopyFrom] = useState('');
  const { working: saving, error, setError, send } = useDialogOp(runOp, onClose);
  const errorLine = useRef<HTMLParagraphElement>(null);
  useEffect(() => {
    // The line stands below a long form: a refusal must come into view, or the save looks ignored.
    if (error !== '') errorLine.current?.scrollIntoView?.({ block: 'nearest' });
  }, [error]);
  const staff = person.staff;
  const setStaff = (change: Partial<Person['staff']>) => setPerson((now) => ({ ...now, staff: { ...now.staff, ...change } }));
  const others = snapshot.people.filter((other) => other.staff.id !== start.staff.id);

  return (
    <Modal
      title={start.staff.id === 0 ? p.editorTitleNew : p.editorTitle}
      label={p.editorLabel}
      onClose={onClose}
      busy={saving}
      width={720}
      footer={
        <>
          <Button disabled={saving} onClick={onClose}>
            {p.back}
          </Button>
          <Button look="primary" type="submit" form={formId} disabled={saving}>
            {p.save}
          </Button>
        </>
      }
    >
      <form
        id={formId}
        className={styles.form}
        onSubmit={(event) => {
          event.preventDefault();
          // Said here, in the dialog's own line, rather than by the browser: a name saved before
          // the bound existed may stay as long as it is.
          if (!nameLengthOk(staff.name, start.staff.id === 0 ? null : start.staff.name)) {
            setError(texts.check.nameTooLong);
            return;
          }
          void send('save_person', { person: { ...person, conditionsConfirmed: true } });
        }}
      >
        <div className={styles.fields}>
          <label htmlFor={ids.name}>{p.name}</label>
          <input
            id={ids.name}
            required
            value={staff.name}
            onChange={(event) => setStaff({ name: event.target.value })}
          />

          <label htmlFor={ids.copy}>{p.copyFrom}</label>
          <div className={styles.stack}>
            <select
              id={ids.copy}
              value={copyFrom}
              onChange={(event) => {
                const source = others.find((other) => String(other.staff.id) === event.target.value);
                setCopyFrom(event.target.value);
                if (source) setPerson((now) => copyConditions(now, source));
              }}
            >
              <option value="">{p.copyPick}</option>
              {others.map((other) => (
                <option key={other.staff.id} value={other.staff.id}>
                  {other.staff.name}
                </option>
              ))}
            </select>
            <span className={styles.hint}>{p.copyNote}</span>
          </div>

          <label htmlFor={ids.home}>{p.home}</label>
          <select
            id={ids.home}
            value={person.homeStoreId}
            onChange={(event) => setPerson((now) => withHome(now, Number(event.target.value)))}
          >
            {snapshot.stores.map((store) => (
              <option key={store.id} value={store.id}>
                {store.name}
              </option>
            ))}
          </select>

          <label htmlFor={ids.status}>{p.status}</label>
          <select id={ids.status} value={staff.status} onChange={(event) => setStaff({ status: event.target.value })}>
            <option value="active">{p.active}</option>
            <option value="leave">{p.leave}</option>
            <option value="retired">{p.retired}</option>
          </select>
        </div>

        <fieldset className={styles.group}>
          <legend>{p.storesHeading}</legend>
          <p className={styles.hint}>{p.storesHint}</p>
          <div className={styles.stores}>
            {snapshot.stores.map((store) => {
              const membership = person.memberships.find((ms) => ms.storeId === store.id);
              const home = store.id === person.homeStoreId;
              const roles = store.roles.filter((role) => role.active || membership?.roleIds.includes(role.id));
              return (
                <div key={store.id} className={styles.store}>
                  <label className={styles.storeName}>
                    <input
                      type="checkbox"
                      checked={membership !== undefined}
                      disabled={home}
                      onChange={(event) => setPerson((now) => withMembership(now, store.id, event.target.checked))}
                    />
                    {store.name}
                    {home && <span className={styles.homeTag}>{p.homeMark}</span>}
                  </label>
                  {membership && (
                    <div className={styles.roles} role="group" aria-label={store.name}>
                      {roles.map((role) => (
                        <label key={role.id}>
                          <input
                            type="checkbox"
                            checked={membership.roleIds.includes(role.id)}
                            onChange={(event) => setPerson((now) => withRole(now, store.id, role.id, event.target.checked))}
                          />
                          {role.name}
                        </label>
                      ))}
                    </div>
                  )}
                </div>
              );
            })}
          </div>
        </fieldset>

        <fieldset className={styles.group}>
          <legend>{p.limitsHeading}</legend>
          <div className={styles.limits}>
            <label htmlFor={ids.maxHours}>{p.maxHours}</label>
            <label htmlFor={ids.maxEarly}>{p.maxEarly}</label>
            <label htmlFor={ids.maxConsecutive}>{p.maxConsecutive}</label>
            <NumberBox
              id={ids.maxHours}
              value={person.maxMonthMinutes}
              onChange={(maxMonthMinutes) => setPerson((now) => ({ ...now, maxMonthMinutes }))}
              min={0}
              max={744}
              step={0.25}
              scale={60}
              placeholder={p.noLimit}
            />
            <NumberBox
              id={ids.maxEarly}
              value={person.maxEarlyCount}
              onChange={(maxEarlyCount) => setPerson((now) => ({ ...now, maxEarlyCount }))}
              min={0}
              max={300}
              placeholder={p.noLimit}
            />
            <NumberBox
              id={ids.maxConsecutive}
              value={staff.maxConsecutive}
              onChange={(maxConsecutive) => setStaff({ maxConsecutive })}
              min={1}
              max={31}
              placeholder={p.unspecified}
            />
          </div>
          <p className={styles.hint}>{p.limitsHint}</p>
        </fieldset>

        <fieldset className={styles.group}>
          <legend>{p.weekdays}</legend>
          <div className={styles.weekdays}>
            {texts.format.weekdays.map((day, index) => (
              <label key={day} className={index === 0 ? styles.sun : index === 6 ? styles.sat : undefined}>
                <input
                  type="checkbox"
                  checked={hasWeekday(staff.availableWeekdays, index)}
                  onChange={() =>
                    setPerson((now) => ({
                      ...now,
                      staff: { ...now.staff, availableWeekdays: toggleWeekday(now.staff.availableWeekdays, index) },
                    }))
                  }
                />
                {day}
              </label>
            ))}
          </div>
        </fieldset>

        <div className={styles.fields}>
          <label htmlFor={ids.from}>{p.availableFrom}</label>
          <div>
            <input
              id={ids.from}
              type="time"
              step={900}
              value={clockField(staff.availableFrom)}
              onChange={(event) => setStaff({ availableFrom: fromClockField(event.target.value) })}
            />
          </div>

          <span>{p.availableTo}</span>
          <div className={styles.row}>
            <label>
              <input
                type="checkbox"
                checked={staff.availableTo !== null}
                onChange={(event) => setStaff({ availableTo: event.target.checked ? 1080 : null })}
              />
              {p.setTo}
            </label>
            {staff.availableTo !== null && (
              <TimeInput
                label={p.availableTo}
                value={staff.availableTo}
                onChange={(availableTo) => setStaff({ availableTo })}
                nextDay
              />
            )}
          </div>
        </div>

        <details className={styles.fold} open={(start.staff.weeklyHours ?? []).some((entry) => entry != null) || undefined}>
          <summary>{p.weekHours}</summary>
          <WeekHoursEditor
            value={staff.weeklyHours ?? []}
            onChange={(weeklyHours) => setStaff({ weeklyHours })}
            common={commonHours(staff.availableWeekdays, staff.availableFrom, staff.availableTo)}
            closedLabel={p.closedDay}
          />
        </details>

        <details className={styles.fold}>
          <summary>{p.wishes}</summary>
          <div className={styles.fields}>
            <label htmlFor={ids.desiredDays}>{p.desiredDays}</label>
            <NumberBox
              id={ids.desiredDays}
              value={staff.desiredDays}
              onChange={(desiredDays) => setStaff({ desiredDays })}
              min={0}
              max={31}
            />
            <label htmlFor={ids.desiredHours}>{p.desiredHours}</label>
            <NumberBox
              id={ids.desiredHours}
              value={staff.desiredHours}
              onChange={(desiredHours) => setStaff({ desiredHours })}
              min={0}
              max={744}
            />
            <label htmlFor={ids.startedOn}>{p.startedOn}</label>
            <input
              id={ids.startedOn}
              type="date"
              value={staff.startedOn ?? ''}
              onChange={(event) => setStaff({ startedOn: event.target.value === '' ? null : event.target.value })}
            />
          </div>
          <p className={styles.hint}>{p.wishesHint}</p>
        </details>

        {error !== '' && (
          <p ref={errorLine} className={styles.error} role="alert">
            {error}
          </p>
        )}
      </form>
    </Modal>
  );
}
