import { useEffect, useState } from 'react';
import { deletePattern, patternInUse, savePattern } from '../api/commands';
import type { Id, Pattern, PatternInput } from '../api/types';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { useOneAtATime } from '../components/useOneAtATime';
import { formatMinutes, parseTime } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { Card } from './Card';
import styles from './Card.module.css';
import { latestMinute, plainNumberText } from '../lib/numbers';

const c = texts.conditions;

export interface PatternRow {
  id: Id;
  name: string;
  from: string;
  to: string;
  brk: string;
}

const rowOf = (p: Pattern): PatternRow => ({
  id: p.id,
  name: p.name,
  from: formatMinutes(p.startMin),
  to: formatMinutes(p.endMin),
  brk: String(p.breakMin),
});

// A row as it would be saved, or the sentence that stops it.
export function checkPatternRow(row: PatternRow): PatternInput | string {
  const name = row.name.trim();
  if (name === '') return texts.check.needName;
  const startMin = parseTime(row.from);
  const endMin = parseTime(row.to);
  if (startMin === null || endMin === null) return texts.check.timeShape;
  if (endMin <= startMin) return texts.check.endBeforeStart;
  const brk = plainNumberText(row.brk);
  if (brk !== '' && !(/^\d+$/.test(brk) && Number(brk) <= latestMinute)) return texts.check.minutesShape;
  return { id: row.id, name, startMin, endMin, breakMin: brk === '' ? 0 : Number(brk) };
}

export interface PatternsCardProps {
  onSaved: () => void;
}

export function PatternsCard({ onSaved }: PatternsCardProps) {
  const patterns = useMonthStore((s) => s.patterns);
  const [rows, setRows] = useState<PatternRow[]>(() => patterns.map(rowOf));
  const [error, setError] = useState('');
  const [asking, setAsking] = useState<{ id: Id; body: string } | null>(null);

  useEffect(() => setRows(patterns.map(rowOf)), [patterns]);

  const edit = (id: Id, change: Partial<PatternRow>) => setRows((all) => all.map((r) => (r.id === id ? { ...r, ...change } : r)));

  async function run(action: () => Promise<unknown>) {
    try {
      await action();
      await useMonthStore.getState().reloadPatterns();
      setError('');
      onSaved();
    } catch (failure) {
      setError(errorMessage(failure));
    }
  }

  // Leaving a field saves its row, changed or not; moving between fields of one row saves too.
  const leave = (row: PatternRow) => () => {
    const input = checkPatternRow(row);
    if (typeof input === 'string') {
      setError(input);
      return;
    }
    void run(() => savePattern(input));
  };

  async function askDelete(row: PatternRow) {
    const uses = await patternInUse(row.id).catch(() => 0);
    setAsking({ id: row.id, body: texts.check.deletePattern(row.name.trim() || c.patternNewName, uses) });
  }

  const add = useOneAtATime(() => run(() => savePattern({ id: null, name: c.patternNewName, startMin: 600, endMin: 1080, breakMin: 45 })));

  return (
    <Card label={c.patternSection} title={c.patternSection} hint={c.patternHint} error={error}>
      <table className={styles.table}>
        <PatternTableHead />
        <tbody>
          {rows.map((row) => {
            const stored = patterns.find((p) => p.id === row.id)?.name ?? row.name;
            return (
              <tr key={row.id} data-pattern={row.id}>
                <td>
                  <input
                    className={styles.input}
                    aria-label={`${stored}の${c.patternName}`}
                    value={row.name}
                    onChange={(e) => edit(row.id, { name: e.target.value })}
                    onBlur={leave(row)}
                  />
                </td>
                <td>
                  <input
                    className={`${styles.input} ${styles.narrow}`}
                    aria-label={`${stored}の${c.patternStart}`}
                    value={row.from}
                    onChange={(e) => edit(row.id, { from: e.target.value })}
                    onBlur={leave(row)}
                  />
                </td>
                <td>
                  <input
                    className={`${styles.input} ${styles.narrow}`}
                    aria-label={`${stored}の${c.patternEnd}`}
                    value={row.to}
                    onChange={(e) => edit(row.id, { to: e.target.value })}
                    onBlur={leave(row)}
                  />
                </td>
                <td>
                  <input
                    className={`${styles.input} ${styles.number}`}
                    aria-label={`${stored}の${c.patternBreak}`}
                    inputMode="numeric"
                    value={row.brk}
                    onChange={(e) => edit(row.id, { brk: e.target.value })}
                    onBlur={leave(row)}
                  />{' '}
                  {c.patternMinutes}
                </td>
                <td>
                  <button
                    type="button"
                    className={styles.dangerLink}
                    aria-label={`${stored}を${c.patternDelete}`}
                    onClick={() => void askDelete(row)}
                  >
                    {c.patternDelete}
                  </button>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <button type="button" className={styles.add} disabled={add.busy} onClick={() => add.run()}>
        ＋ {c.patternAdd}
      </button>
      <p className={styles.note}>{c.patternNote}</p>
      {asking && (
        <ConfirmDialog
          body={asking.body}
          okLabel={texts.confirm.delete}
          danger
          onCancel={() => setAsking(null)}
          onOk={() => {
            const { id } = asking;
            setAsking(null);
            void run(() => deletePattern(id));
          }}
        />
      )}
    </Card>
  );
}

// The head row of a pattern table: the conditions card and the set-up's pattern step show the
// same columns.
export function PatternTableHead() {
  const c = texts.conditions;
  return (
    <thead>
      <tr>
        <th>{c.patternName}</th>
        <th>{c.patternStart}</th>
        <th>{c.patternEnd}</th>
        <th>{c.patternBreak}</th>
        <th />
      </tr>
    </thead>
  );
}
