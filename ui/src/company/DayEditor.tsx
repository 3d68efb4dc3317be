import { useState } from 'react';
import type { Duty, Id, Snapshot } from '../api/types';
import { Button } from '../components/Button';
import { Modal } from '../components/Modal';
import { formatClock, formatDuration } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { DutyEditor } from './DutyEditor';
import styles from './Month.module.css';
import { dutiesOf, lateTaskText, newDuty, personOf, storeOf, workMinutes } from './monthModel';
import type { RunOp } from './runOp';
import { TimeInput } from './TimeInput';

const d = texts.companyDay;

export interface DayEditorProps {
  snapshot: Snapshot;
  start: { personId: Id; storeId: Id; date: string };
  runOp: RunOp;
  onClose: () => void;
}

// One person's day across all stores, with the day's wish. Everything is read from the snapshot
// on every drawing, so the day shows what the last answer holds.
export function DayEditor({ snapshot, start, runOp, onClose }: DayEditorProps) {
  const { personId, storeId, date } = start;
  const [working, setWorking] = useState(false);
  const [error, setError] = useState('');
  const [editing, setEditing] = useState<Duty | null>(null);
  const wish = snapshot.wishes.find((w) => w.staffId === personId && w.date === date);
  const [timeOpen, setTimeOpen] = useState(false);
  const [fromMin, setFromMin] = useState(wish?.kind === 'time' ? (wish.fromMin ?? 0) : 540);
  const [toMin, setToMin] = useState(wish?.kind === 'time' ? (wish.toMin ?? 1440) : 1020);
  const person = personOf(snapshot, personId);
  const duties = dutiesOf(snapshot, personId, date, null);
  const issues = snapshot.issues.filter((i) => i.personId === personId && i.date === date);

  const act = async (op: string, payload: unknown) => {
    setWorking(true);
    setError('');
    try {
      await runOp(op, payload);
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setWorking(false);
    }
  };
  const sendWish = (kind: string, from: number | null, to: number | null) =>
    act('wish', { wish: { staffId: personId, date, kind, fromMin: from, toMin: to } });

  const wishText = () => {
    if (!wish) return d.wishNone;
    if (wish.kind === 'must_rest') return d.wishMust;
    if (wish.kind === 'prefer_rest') return d.wishPrefer;
    return d.wishTime(`${formatClock(wish.fromMin ?? 0)}〜${formatClock(wish.toMin ?? 1440)}`);
  };

  return (
    <Modal
      title={d.title(person?.staff.name ?? '', date.replaceAll('-', '/'))}
      onClose={onClose}
      busy={working}
      width={880}
      label={d.label}
      footer={
        <Button disabled={working} onClick={onClose}>
          {d.close}
        </Button>
      }
    >
      <div className={styles.day}>
        <div className={styles.dayMain}>
          <section className={styles.daySection}>
            <h3>{d.duties}</h3>
            {duties.length === 0 && <p className={styles.lead}>{d.none}</p>}
            {duties.map((duty) => (
              <div key={duty.id} className={styles.dayDuty}>
                <div className={styles.row}>
                  <strong>{storeOf(snapshot, duty.storeId)?.name}</strong>
                  <span>
                    {formatClock(duty.fromMin)}〜{formatClock(duty.toMin)}
                  </span>
                  <span className={styles.spacer} />
                  <Button disabled={working} onClick={() => setEditing(structuredClone(duty))}>
                    {d.move}
                  </Button>
                  <Button disabled={working} onClick={() => void act('delete_duty', { id: duty.id })}>
                    {d.remove}
                  </Button>
                </div>
                <div className={styles.lead}>
                  {d.line(
                    duty.label,
                    lateTaskText(duty.lateTask),
                    duty.breakMin,
                    formatDuration(workMinutes(duty)),
                    duty.locked ? d.fixed : d.adjustable,
                  )}
                </div>
              </div>
            ))}
            <div>
              <Button look="primary" disabled={working} onClick={() => setEditing(newDuty(personId, storeId, date))}>
                {d.add}
              </Button>
            </div>
          </section>
          <section className={styles.daySection}>
            <h3>{d.wish}</h3>
            <p>{wishText()}</p>
            <div className={styles.row}>
              <Button disabled={working} onClick={() => void sendWish('must_rest', null, null)}>
                {d.wishMust}
              </Button>
              <Button disabled={working} onClick={() => void sendWish('prefer_rest', null, null)}>
                {d.wishPrefer}
              </Button>
              <Button disabled={working} onClick={() => void sendWish('clear', null, null)}>
                {d.clearWish}
              </Button>
              <Button disabled={working} aria-expanded={timeOpen} onClick={() => setTimeOpen((open) => !open)}>
                {d.timeToggle}
              </Button>
            </div>
            {timeOpen && (
              <div className={styles.row}>
                <span>{d.from}</span>
                <TimeInput label={d.from} value={fromMin} onChange={setFromMin} />
                <span>〜</span>
                <span>{d.to}</span>
                <TimeInput label={d.to} value={toMin} onChange={setToMin} nextDay />
                <Button disabled={working} onClick={() => void sendWish('time', fromMin, toMin)}>
                  {d.saveTime}
                </Button>
                <p className={styles.lead}>{d.timeHint}</p>
              </div>
            )}
          </section>
          {error !== '' && (
            <p className={styles.error} role="alert">
              {error}
            </p>
          )}
        </div>
        <aside className={styles.daySide}>
          <h3>{d.issues}</h3>
          {issues.map((issue, index) => (
            <p key={index} className={styles.error}>
              {issue.message}
            </p>
          ))}
          <p className={styles.lead}>{d.moveHint}</p>
          <p className={styles.lead}>{d.sameDayHint}</p>
        </aside>
      </div>
      {editing && <DutyEditor snapshot={snapshot} duty={editing} runOp={runOp} onClose={() => setEditing(null)} />}
    </Modal>
  );
}
