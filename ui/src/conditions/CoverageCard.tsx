import { useEffect, useRef, useState } from 'react';
import { deleteCoverageGroup, saveCoverageGroup } from '../api/commands';
import type { CoverageGroup, Id, NeedDayKind } from '../api/types';
import { Button } from '../components/Button';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { useOneAtATime } from '../components/useOneAtATime';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { useStaffStore } from '../state/staffStore';
import { Card } from './Card';
import styles from './Card.module.css';
import own from './CoverageCard.module.css';
import { needKinds } from './NeedsCard';
import { needCount } from './NeedTable';

const c = texts.conditions;

// After a reload the groups being edited keep what was typed; the others show what is stored.
export function mergeGroups(stored: readonly CoverageGroup[], copies: readonly CoverageGroup[], marked: ReadonlySet<Id>): CoverageGroup[] {
  return stored.map((group) => (marked.has(group.id) ? (copies.find((copy) => copy.id === group.id) ?? group) : group));
}

export interface CoverageCardProps {
  onSaved: () => void;
}

export function CoverageCard({ onSaved }: CoverageCardProps) {
  const stored = useMonthStore((s) => s.coverage);
  const roles = useStaffStore((s) => s.roles);
  const [groups, setGroups] = useState<CoverageGroup[]>(stored);
  const [groupErrors, setGroupErrors] = useState<Record<Id, string>>({});
  const [error, setError] = useState('');
  const [asking, setAsking] = useState<CoverageGroup | null>(null);
  const marked = useRef(new Set<Id>());

  useEffect(() => setGroups((copies) => mergeGroups(stored, copies, marked.current)), [stored]);

  const edit = (id: Id, change: Partial<CoverageGroup>) => {
    marked.current.add(id);
    setGroups((all) => all.map((g) => (g.id === id ? { ...g, ...change } : g)));
  };
  const groupError = (id: Id, text: string) => setGroupErrors((all) => ({ ...all, [id]: text }));

  async function save(group: CoverageGroup) {
    const name = group.name.trim();
    // A refused or failed save keeps the group marked: its typed values outlive the next reload
    // until they are saved or the screen is left.
    if (name === '') {
      groupError(group.id, texts.check.needName);
      return;
    }
    try {
      await saveCoverageGroup({ id: group.id, name, roleIds: group.roleIds, normal: group.normal, busy: group.busy, quiet: group.quiet });
    } catch (failure) {
      groupError(group.id, errorMessage(failure));
      return;
    }
    marked.current.delete(group.id);
    groupError(group.id, '');
    await refresh();
  }

  async function refresh() {
    try {
      await useMonthStore.getState().reloadCoverage();
      onSaved();
    } catch (failure) {
      setError(errorMessage(failure));
    }
  }

  const add = useOneAtATime(async () => {
    try {
      await saveCoverageGroup({ id: null, name: c.coverageNewName, roleIds: [], normal: 0, busy: 0, quiet: 0 });
    } catch (failure) {
      setError(errorMessage(failure));
      return;
    }
    setError('');
    await refresh();
  });

  async function remove(id: Id) {
    try {
      await deleteCoverageGroup(id);
    } catch (failure) {
      setError(errorMessage(failure));
      return;
    }
    marked.current.delete(id);
    setError('');
    await refresh();
  }

  const shownRoles = (group: CoverageGroup) => roles.filter((role) => role.active || group.roleIds.includes(role.id));
  const toggleRole = (group: CoverageGroup, roleId: Id, on: boolean) =>
    edit(group.id, { roleIds: on ? [...group.roleIds, roleId] : group.roleIds.filter((id) => id !== roleId) });

  return (
    <Card label={c.coverageSection} title={c.coverageSection} hint={c.coverageHint} error={error}>
      {groups.map((group) => {
        const label = group.name.trim() || c.coverageNewName;
        return (
          <div key={group.id} className={own.group} role="group" aria-label={label}>
            <div className={styles.formRow}>
              <span className={styles.label}>{c.coverageName}</span>
              <input
                className={styles.input}
                aria-label={`${label}の${c.coverageName}`}
                value={group.name}
                onChange={(e) => edit(group.id, { name: e.target.value })}
                onBlur={() => void save(groups.find((g) => g.id === group.id) ?? group)}
              />
              <button type="button" className={styles.dangerLink} onClick={() => setAsking(group)}>
                {c.coverageDelete}
              </button>
            </div>
            <div className={styles.formRow}>
              <span className={styles.label}>{c.coverageRoles}</span>
              <div className={own.roles}>
                {shownRoles(group).map((role) => (
                  <label key={role.id} className={own.role}>
                    <input
                      type="checkbox"
                      checked={group.roleIds.includes(role.id)}
                      onChange={(e) => toggleRole(group, role.id, e.target.checked)}
                    />
                    {role.name}
                  </label>
                ))}
              </div>
            </div>
            <div className={styles.formRow}>
              <span className={styles.label}>{c.coverageCount}</span>
              {needKinds.map(({ kind, label: kindLabel }) => (
                <label key={kind} className={own.count}>
                  {kindLabel}
                  <input
                    className={`${styles.input} ${styles.number}`}
                    inputMode="numeric"
                    aria-label={`${label}の${kindLabel}`}
                    value={group[kind as NeedDayKind]}
                    onChange={(e) => edit(group.id, { [kind]: needCount(e.target.value) })}
                  />
                  人
                </label>
              ))}
              <span className={styles.note}>{c.coverageZeroHint}</span>
            </div>
            <div className={styles.actions}>
              <Button onClick={() => void save(group)}>{c.save}</Button>
              {groupErrors[group.id] && (
                <p className={styles.error} role="alert">
                  {groupErrors[group.id]}
                </p>
              )}
            </div>
          </div>
        );
      })}
      <button type="button" className={styles.add} disabled={add.busy} onClick={() => add.run()}>
        ＋ {c.coverageAdd}
      </button>
      {asking && (
        <ConfirmDialog
          body={texts.check.deleteCoverage(asking.name.trim() || c.coverageNewName)}
          okLabel={texts.confirm.delete}
          danger
          onCancel={() => setAsking(null)}
          onOk={() => {
            const { id } = asking;
            setAsking(null);
            void remove(id);
          }}
        />
      )}
    </Card>
  );
}
