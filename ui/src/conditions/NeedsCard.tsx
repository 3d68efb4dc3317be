import { useEffect, useRef, useState } from 'react';
import { getNeeds } from '../api/commands';
import type { Id, NeedCell, NeedDayKind } from '../api/types';
import { Button } from '../components/Button';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { useStaffStore } from '../state/staffStore';
import { Card } from './Card';
import styles from './Card.module.css';
import own from './NeedsCard.module.css';
import { NeedTable } from './NeedTable';

const c = texts.conditions;

export const needKinds: readonly { kind: NeedDayKind; label: string }[] = [
  { kind: 'busy', label: c.needBusy },
  { kind: 'normal', label: c.needNormal },
  { kind: 'quiet', label: c.needQuiet },
];

// The usual needs keep only counts above 0; a cell set to 0 leaves the list.
export function withCount(cells: readonly NeedCell[], roleId: Id, patternId: Id, count: number, keepZero = false): NeedCell[] {
  const others = cells.filter((cell) => !(cell.roleId === roleId && cell.patternId === patternId));
  return count > 0 || keepZero ? [...others, { roleId, patternId, count }] : others;
}

export interface NeedsCardProps {
  onSaved: () => void;
}

export function NeedsCard({ onSaved }: NeedsCardProps) {
  const patterns = useMonthStore((s) => s.patterns);
  const roles = useStaffStore((s) => s.roles);
  const [kind, setKind] = useState<NeedDayKind>('normal');
  const [cells, setCells] = useState<NeedCell[]>([]);
  const [dirty, setDirty] = useState(false);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const loads = useRef(0);
  const latest = useRef({ kind, cells, dirty });
  latest.current = { kind, cells, dirty };

  // The newest load wins; an answer that arrives after the user began typing is dropped too, so a
  // slow read never wipes an edit.
  async function load(k: NeedDayKind) {
    const token = ++loads.current;
    try {
      const got = await getNeeds(k);
      if (token !== loads.current || latest.current.dirty) return;
      setCells(got);
      setError('');
    } catch (failure) {
      if (token === loads.current) setError(errorMessage(failure));
    }
  }

  // Saves the shown kind's cells. A failure keeps every edit on screen and says why; the caller
  // then stays where it is.
  async function saveShown(): Promise<boolean> {
    const { kind: k, cells: now } = latest.current;
    setBusy(true);
    try {
      // Cells of a pattern deleted meanwhile may go along: the core skips them.
      await useMonthStore.getState().saveUsualNeeds(k, now);
    } catch (failure) {
      setError(errorMessage(failure));
      return false;
    } finally {
      setBusy(false);
    }
    // Edits typed while the save ran are not in what was sent: they keep the card dirty.
    if (latest.current.cells === now) {
      latest.current.dirty = false;
      setDirty(false);
    }
    setError('');
    onSaved();
    return true;
  }

  useEffect(() => {
    void load(kind);
    // Only the kind starts a load here; a change in the number of patterns has its own effect.
  }, [kind]);

  const patternCount = useRef(patterns.length);
  useEffect(() => {
    if (patternCount.current === patterns.length) return;
    patternCount.current = patterns.length;
    void (async () => {
      // Unsaved edits are saved before the table reloads with the new columns; if that fails
      // they stay as they are, with the reason, instead of being replaced by what is stored.
      if (latest.current.dirty && !(await saveShown())) return;
      await load(latest.current.kind);
    })();
  }, [patterns.length]);

  async function choose(next: NeedDayKind) {
    if (next === kind) return;
    if (dirty && !(await saveShown())) return;
    setKind(next);
  }

  const edit = (roleId: Id, patternId: Id, count: number) => {
    setCells((all) => withCount(all, roleId, patternId, count));
    setDirty(true);
  };

  return (
    <Card label={c.needSection} title={c.needSection} hint={c.needHint} error={error}>
      <div className={own.kinds} role="group" aria-label="日の種類">
        {needKinds.map(({ kind: k, label }) => (
          <button
            key={k}
            type="button"
            aria-pressed={k === kind}
            className={k === kind ? `${own.kind} ${own.on}` : own.kind}
            onClick={() => void choose(k)}
          >
            {label}
          </button>
        ))}
      </div>
      <NeedTable patterns={patterns} roles={roles} cells={cells} onChange={edit} label={c.needSection} />
      <div className={styles.actions}>
        <Button look="primary" disabled={busy} onClick={() => void saveShown()}>
          {c.save}
        </Button>
      </div>
    </Card>
  );
}
