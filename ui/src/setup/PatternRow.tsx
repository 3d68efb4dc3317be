import { useState } from 'react';
import type { Pattern, PatternInput } from '../api/types';
import { checkPatternRow } from '../conditions/PatternsCard';
import { formatMinutes } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import styles from './SetupWizard.module.css';

export interface PatternTexts {
  name: string;
  start: string;
  end: string;
  brk: string;
}

// The pattern a row's texts stand for, or the sentence that says what is wrong with them. An
// emptied name keeps the name the pattern had.
export function patternFromTexts(pattern: Pattern, t: PatternTexts): PatternInput | string {
  return checkPatternRow({ id: pattern.id, name: t.name.trim() || pattern.name, from: t.start, to: t.end, brk: t.brk });
}

const textsOf = (p: Pattern): PatternTexts => ({
  name: p.name,
  start: formatMinutes(p.startMin),
  end: formatMinutes(p.endMin),
  brk: String(p.breakMin),
});

const sameTexts = (a: PatternTexts, b: PatternTexts) => a.name === b.name && a.start === b.start && a.end === b.end && a.brk === b.brk;

export interface PatternRowProps {
  pattern: Pattern;
  onSave: (pattern: PatternInput) => Promise<unknown>;
  onDelete: () => void;
}

// One shift pattern of the set-up, saved whenever the manager leaves one of its boxes.
export function PatternRow({ pattern, onSave, onDelete }: PatternRowProps) {
  const [t, setT] = useState<PatternTexts>(() => textsOf(pattern));
  const [error, setError] = useState<string | null>(null);
  // The boxes take the stored pattern again only when what is stored has changed (a save, its
  // own or another's). The list read again with the same pattern in it, as a late answer can
  // be while the manager types, leaves what was typed in place.
  const [storedTexts, setStoredTexts] = useState<PatternTexts>(() => textsOf(pattern));
  const nowStored = textsOf(pattern);
  if (!sameTexts(nowStored, storedTexts)) {
    setStoredTexts(nowStored);
    setT(nowStored);
  }

  const save = () => {
    const result = patternFromTexts(pattern, t);
    if (typeof result === 'string') {
      setError(result);
      return;
    }
    setError(null);
    // A refusal of the core leaves the row as typed, its sentence under it; the list is not
    // read again.
    onSave(result).catch((e: unknown) => setError(errorMessage(e)));
  };

  const box = (key: keyof PatternTexts, label: string, className: string | undefined) => (
    <input
      type="text"
      aria-label={`${pattern.name}の${label}`}
      className={className}
      value={t[key]}
      onChange={(e) => setT((old) => ({ ...old, [key]: e.target.value }))}
      onBlur={save}
    />
  );

  const c = texts.conditions;
  // The error takes a row of its own under the boxes: in a cell of theirs, its width would take
  // room from the columns and shrink them as it appears.
  return (
    <>
      <tr>
        <td>{box('name', c.patternName, styles.patternName)}</td>
        <td>{box('start', c.patternStart, styles.time)}</td>
        <td>{box('end', c.patternEnd, styles.time)}</td>
        <td>
          {box('brk', c.patternBreak, styles.count)}
          <span className={styles.unit}>{c.patternMinutes}</span>
        </td>
        <td>
          <button type="button" className={styles.link} aria-label={`${pattern.name}を消す`} onClick={onDelete}>
            {c.patternDelete}
          </button>
        </td>
      </tr>
      {error && (
        <tr>
          <td colSpan={5} className={styles.rowErrorCell}>
            <p className={styles.rowError} role="alert">
              {error}
            </p>
          </td>
        </tr>
      )}
    </>
  );
}
