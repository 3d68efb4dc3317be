import { useId, useState } from 'react';
import type { Duty, Snapshot } from '../api/types';
import { Button } from '../components/Button';
import { Modal } from '../components/Modal';
import { formatClock, formatDuration } from '../lib/dates';
import { texts } from '../lib/texts';
import styles from './Month.module.css';
import { personOf, storeOf, takesLateTask, withPattern, workMinutes } from './monthModel';
import type { RunOp } from './runOp';
import { TimeInput } from './TimeInput';
import { useDialogOp } from './useDialogOp';

const e = texts.companyDuty;

export interface DutyEditorProps {
  snapshot: Snapshot;
  // A copy the editor may keep changing until it is saved or dropped.
  duty: Duty;
  runOp: RunOp;
  onClose: () => void;
}

// Adds, changes or moves one duty; the core checks it against every store when it is saved.
export function DutyEditor({ snapshot, duty: start, runOp, onClose }: DutyEditorProps) {
  const formId = useId();
  const ids = { person: useId(), date: useId(), store: useId(), pattern: useId(), breakMin: useId(), rest: useId(), task: useId() };
  const [duty, setDuty] = useState<Duty>(start);
  const { working: saving, error, send } = useDialogOp(runOp, onClose);
  const patterned = duty.patternId !== null;

  // Any change of the times makes the duty one of its own times; its label stays.
  const retime = (change: Partial<Duty>) => setDuty((now) => ({ ...now, ...change, patternId: null, lateTask: null }));

  const people = snapshot.people.filter((p) => p.staff.status === 'active' || p.staff.id === start.personId);
  const person = personOf(snapshot, duty.personId);
  const stores = snapshot.stores.filter(
    (s) => s.id === duty.storeId || (person?.memberships.some((ms) => ms.storeId === s.id) ?? false),
  );
  const patterns = storeOf(snapshot, duty.storeId)?.patterns ?? [];
  const profile = snapshot.planningPolicy.people.find((p) => p.personId === duty.personId);

  return (
    <Modal
      title={start.id === 0 ? e.titleNew : e.titleEdit}
      label={e.label}
      onClose={onClose}
      busy={saving}
      width={560}
      top
      footer={
        <>
          <Button disabled={saving} onClick={onClose}>
            {e.back}
          </Button>
          <Button look="primary" type="submit" form={formId} disabled={saving}>
            {e.save}
          </Button>
        </>
      }
    >
      <form
        id={formId}
        className={styles.dutyForm}
        onSubmit={(event) => {
          event.preventDefault();
          void send('duty', { duty });
        }}
      >
        <label htmlFor={ids.person}>{e.person}</label>
        <select
          id={ids.person}
          value={duty.personId}
          onChange={(event) => setDuty({ ...duty, personId: Number(event.target.value), lateTask: null })}
        >
          {people.map((p) => (
            <option key={p.staff.id} value={p.staff.id}>
              {p.staff.name}
            </option>
          ))}
        </select>

        <label htmlFor={ids.date}>{e.date}</label>
        <input
          id={ids.date}
          type="date"
          required
          value={duty.date}
          onChange={(event) => setDuty({ ...duty, date: event.target.value })}
        />

        <label htmlFor={ids.store}>{e.store}</label>
        <select
          id={ids.store}
          value={duty.storeId}
          onChange={(event) =>
            setDuty({ ...duty, storeId: Number(event.target.value), patternId: null, label: e.customLabel, lateTask: null })
          }
        >
          {stores.map((s) => (
            <option key={s.id} value={s.id}>
              {s.name}
            </option>
          ))}
        </select>

        <label htmlFor={ids.pattern}>{e.pattern}</label>
        <select
          id={ids.pattern}
          value={duty.patternId ?? ''}
          onChange={(event) =>
            setDuty(withPattern(snapshot, duty, event.target.value === '' ? null : Number(event.target.value)))
          }
        >
          <option value="">{e.custom}</option>
          {patterns.map((p) => (
            <option key={p.id} value={p.id}>
              {e.patternOption(p.name, `${formatClock(p.startMin)}〜${formatClock(p.endMin)}`)}
            </option>
          ))}
        </select>

        <span>{e.from}</span>
        <TimeInput label={e.from} value={duty.fromMin} onChange={(fromMin) => retime({ fromMin })} />
        <span>{e.to}</span>
        <TimeInput label={e.to} value={duty.toMin} onChange={(toMin) => retime({ toMin })} nextDay />
        <label htmlFor={ids.breakMin}>{e.breakMin}</label>
        <input
          id={ids.breakMin}
          type="number"
          min={0}
          max={360}
          required
          value={duty.breakMin}
          onChange={(event) => {
            if (event.target.value !== '') retime({ breakMin: Number(event.target.value) });
          }}
        />
        <span>{e.breakStart}</span>
        <TimeInput label={e.breakStart} value={duty.breakStartMin} onChange={(breakStartMin) => retime({ breakStartMin })} nextDay />

        <span />
        <div className={styles.row}>
          <label>
            <input type="checkbox" checked={duty.locked} onChange={(event) => setDuty({ ...duty, locked: event.target.checked })} />
            {e.locked}
          </label>
          <label>
            <input
              type="checkbox"
              checked={duty.early}
              disabled={patterned}
              onChange={(event) => setDuty({ ...duty, early: event.target.checked })}
            />
            {e.early}
          </label>
        </div>

        <label htmlFor={ids.rest}>{e.restAfter}</label>
        <select
          id={ids.rest}
          value={duty.restAfter}
          disabled={patterned}
          onChange={(event) => setDuty({ ...duty, restAfter: event.target.value })}
        >
          <option value="none">{e.restNone}</option>
          <option value="next_day">{e.restNextDay}</option>
          <option value="after_end">{e.restAfterEnd}</option>
        </select>

        {takesLateTask(snapshot, duty) && (
          <>
            <label htmlFor={ids.task}>{e.lateTask}</label>
            <select
              id={ids.task}
              value={duty.lateTask ?? ''}
              onChange={(event) => setDuty({ ...duty, lateTask: event.target.value === '' ? null : event.target.value })}
            >
              <option value="">{e.lateNone}</option>
              {profile?.canClean && <option value="cleaning">{e.cleaning}</option>}
              {profile?.canClose && <option value="closing">{e.closing}</option>}
            </select>
          </>
        )}
      </form>
      <p className={styles.lead}>{e.work(formatDuration(Math.max(0, workMinutes(duty))))}</p>
      {error !== '' && (
        <p className={styles.error} role="alert">
          {error}
        </p>
      )}
    </Modal>
  );
}
