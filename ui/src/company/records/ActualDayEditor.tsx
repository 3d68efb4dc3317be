import { useState } from 'react';
import type { Id, Snapshot, WorkDay } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { formatClock } from '../../lib/dates';
import { texts } from '../../lib/texts';
import { personOf, storeOf } from '../monthModel';
import type { RunOp } from '../runOp';
import { useDialogOp } from '../useDialogOp';
import styles from './ActualDayEditor.module.css';
import { blocksOf, newRow, startRows, type BlockRow } from './recordsModel';

const a = texts.companyActual;

export interface ActualDayEditorProps {
  snapshot: Snapshot;
  personId: Id;
  date: string;
  // The report's row of that person and date, when it has one.
  day: WorkDay | undefined;
  runOp: RunOp;
  onClose: () => void;
}

// One person's real work of one date in every store, recorded when it went otherwise than
// planned. The plan itself is left as it is.
export function ActualDayEditor({ snapshot, personId, date, day, runOp, onClose }: ActualDayEditorProps) {
  const person = personOf(snapshot, personId);
  const [rows, setRows] = useState<BlockRow[]>(() => startRows(day));
  const [note, setNote] = useState(day?.note ?? '');
  // A refused save keeps the rows as typed, to be mended and sent again.
  const { working: saving, error, setError, send } = useDialogOp(runOp, onClose);

  const edit = (index: number, change: Partial<BlockRow>) =>
    setRows((before) => before.map((row, i) => (i === index ? { ...row, ...change } : row)));

  const save = () => {
    const blocks = blocksOf(rows);
    if (typeof blocks === 'string') {
      setError(blocks);
      return;
    }
    void send('actual', { day: { personId, date, blocks, note } });
  };

  const planned = day?.planned ?? [];
  return (
    <Modal
      title={a.title(person?.staff.name ?? '', date)}
      label={a.label}
      onClose={onClose}
      busy={saving}
      width={760}
      footerSpread
      footer={
        <>
          <span>
            {day?.recorded && (
              <Button disabled={saving} onClick={() => void send('clear_actual', { personId, date })}>
                {a.backToPlan}
              </Button>
            )}
          </span>
          <span className={styles.right}>
            <Button disabled={saving} onClick={onClose}>
              {a.close}
            </Button>
            <Button look="primary" disabled={saving} onClick={save}>
              {a.save}
            </Button>
          </span>
        </>
      }
    >
      <fieldset className={styles.form} disabled={saving}>
        <p className={styles.hint}>{a.hint}</p>
        <details className={styles.plan}>
          <summary>{a.plan}</summary>
          {planned.length === 0 ? (
            <p>{a.noPlan}</p>
          ) : (
            <ul>
              {planned.map((b, i) => (
                <li key={i}>
                  {a.planLine(storeOf(snapshot, b.storeId)?.name ?? '', formatClock(b.fromMin), formatClock(b.toMin), b.breakMin)}
                </li>
              ))}
            </ul>
          )}
        </details>
        {rows.length === 0 && <p className={styles.none}>{a.noRows}</p>}
        {rows.map((row, index) => {
          const n = index + 1;
          return (
            <div key={index} className={styles.row}>
              <div className={styles.rowHead}>
                <strong>{a.row(n)}</strong>
                <Button onClick={() => setRows((before) => before.filter((_, i) => i !== index))}>{a.removeRow}</Button>
              </div>
              <div className={styles.fields}>
                <label className={styles.field}>
                  <span>{a.store}</span>
                  <select
                    aria-label={a.fieldLabel(n, 'の勤務先')}
                    value={row.block.storeId}
                    onChange={(event) => edit(index, { block: { ...row.block, storeId: Number(event.target.value) } })}
                  >
                    {snapshot.stores.map((s) => (
                      <option key={s.id} value={s.id}>
                        {s.name}
                      </option>
                    ))}
                  </select>
                </label>
                <label className={styles.field}>
                  <span>{a.start}</span>
                  <input
                    className={styles.time}
                    aria-label={a.fieldLabel(n, 'の開始')}
                    placeholder={a.startHint}
                    value={row.start}
                    onChange={(event) => edit(index, { start: event.target.value })}
                  />
                </label>
                <label className={styles.field}>
                  <span>{a.end}</span>
                  <input
                    className={styles.time}
                    aria-label={a.fieldLabel(n, 'の終了')}
                    placeholder={a.endHint}
                    value={row.end}
                    onChange={(event) => edit(index, { end: event.target.value })}
                  />
                </label>
                <label className={styles.field}>
                  <span>{a.breakMin}</span>
                  <input
                    className={styles.minutes}
                    inputMode="numeric"
                    aria-label={a.fieldLabel(n, 'の休憩')}
                    value={row.breakText}
                    onChange={(event) => edit(index, { breakText: event.target.value })}
                  />
                </label>
                <label className={styles.field}>
                  <span>{a.breakStart}</span>
                  <input
                    className={styles.time}
                    aria-label={a.fieldLabel(n, 'の休憩開始')}
                    disabled={row.breakText === '0'}
                    value={row.breakStart}
                    onChange={(event) => edit(index, { breakStart: event.target.value })}
                  />
                </label>
              </div>
            </div>
          );
        })}
        <div className={styles.actions}>
          <Button onClick={() => setRows((before) => [...before, newRow(person?.homeStoreId ?? snapshot.stores[0]?.id ?? 0)])}>
            {a.addRow}
          </Button>
          <Button onClick={() => setRows([])}>{a.absentAll}</Button>
        </div>
        <label className={styles.note}>
          <span>{a.note}</span>
          <textarea maxLength={2000} rows={2} value={note} onChange={(event) => setNote(event.target.value)} />
        </label>
        {error !== '' && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
      </fieldset>
    </Modal>
  );
}
