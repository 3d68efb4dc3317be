import { useEffect, useRef, useState } from 'react';
import { addRole, deleteRole, renameRole, roleUsage, setRoleActive } from '../api/commands';
import type { Id, Role, RoleUsage } from '../api/types';
import { Button } from '../components/Button';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { useOneAtATime } from '../components/useOneAtATime';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { useStaffStore } from '../state/staffStore';
import { Card } from './Card';
import styles from './Card.module.css';
import own from './RolesCard.module.css';

const r = texts.roleCard;

interface Asking {
  body: string;
  okLabel: string;
  cancelLabel?: string;
  danger: boolean;
  // Nothing to run: the dialog only informs.
  action: (() => Promise<unknown>) | null;
}

const inUse = (u: RoleUsage) => u.staff > 0 || u.needs > 0 || u.dayNeeds > 0 || u.coverage > 0;

export interface RolesCardProps {
  onSaved: () => void;
}

export function RolesCard({ onSaved }: RolesCardProps) {
  const roles = useStaffStore((s) => s.roles);
  const [names, setNames] = useState<Record<Id, string>>({});
  const [usage, setUsage] = useState<Record<Id, RoleUsage>>({});
  const [adding, setAdding] = useState(false);
  const [newName, setNewName] = useState('');
  const [asking, setAsking] = useState<Asking | null>(null);
  const [error, setError] = useState('');
  const addField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    setNames(Object.fromEntries(roles.map((role) => [role.id, role.name])));
    // Every role's usage at once; answers for a list that has changed since are dropped.
    let current = true;
    setUsage({});
    for (const role of roles) {
      roleUsage(role.id).then(
        (u) => current && setUsage((all) => ({ ...all, [role.id]: u })),
        () => undefined,
      );
    }
    return () => {
      current = false;
    };
  }, [roles]);

  useEffect(() => {
    if (adding) addField.current?.focus();
  }, [adding]);

  // Runs a change and re-reads the roles; the red line goes with the next successful refresh.
  async function run(action: () => Promise<unknown>): Promise<boolean> {
    try {
      await action();
    } catch (failure) {
      setError(errorMessage(failure));
      return false;
    }
    await useStaffStore.getState().reloadRoles();
    setError('');
    onSaved();
    return true;
  }

  const usageText = (id: Id) => (usage[id] ? r.usedBy(usage[id]) : null);

  async function rename(role: Role) {
    const typed = (names[role.id] ?? '').trim();
    if (typed === role.name) return;
    if (typed === '') {
      setNames((all) => ({ ...all, [role.id]: role.name }));
      return;
    }
    if (!(await run(() => renameRole(role.id, typed)))) setNames((all) => ({ ...all, [role.id]: role.name }));
  }

  function askHide(role: Role) {
    setAsking({
      body: r.confirmHide(role.name, usageText(role.id) ?? '—'),
      okLabel: r.hide,
      danger: false,
      action: () => setRoleActive(role.id, false),
    });
  }

  function askRemove(role: Role) {
    const known = usage[role.id];
    if (known && inUse(known)) {
      setAsking({
        body: r.cannotRemove(role.name, r.usedBy(known)),
        okLabel: texts.confirm.close,
        cancelLabel: texts.confirm.close,
        danger: false,
        action: null,
      });
      return;
    }
    // Unknown usage takes this way too: the core decides.
    setAsking({ body: r.confirmRemove(role.name), okLabel: texts.confirm.delete, danger: true, action: () => deleteRole(role.id) });
  }

  const send = useOneAtATime(async (name: string) => {
    if (await run(() => addRole(name))) {
      setNewName('');
      setAdding(false);
    }
  });
  const add = () => {
    const name = newName.trim();
    if (name === '') {
      setAdding(false);
      return;
    }
    send.run(name);
  };

  const cancelAdd = () => {
    setNewName('');
    setAdding(false);
  };

  return (
    <Card label={r.section} title={r.section} hint={r.hint} error={error}>
      <table className={styles.table}>
        <thead>
          <tr>
            <th>{r.name}</th>
            <th>{r.used}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {roles.map((role) => (
            <tr key={role.id} className={role.active ? undefined : own.hidden} data-role={role.id}>
              <td>
                <input
                  className={styles.input}
                  aria-label={`${role.name}の${r.name}`}
                  value={names[role.id] ?? role.name}
                  onChange={(e) => setNames((all) => ({ ...all, [role.id]: e.target.value }))}
                  onBlur={() => void rename(role)}
                  onKeyDown={(e) => {
                    if (e.key === 'Enter') e.currentTarget.blur();
                  }}
                />
                {!role.active && <span className={own.tag}>{r.hiddenMark}</span>}
              </td>
              <td className={own.usage}>{usageText(role.id) ?? '…'}</td>
              <td className={own.links}>
                {role.active ? (
                  <button type="button" className={styles.link} onClick={() => askHide(role)}>
                    {r.hide}
                  </button>
                ) : (
                  <button type="button" className={styles.link} onClick={() => void run(() => setRoleActive(role.id, true))}>
                    {r.unhide}
                  </button>
                )}
                <button type="button" className={styles.dangerLink} aria-label={`${role.name}を${r.remove}`} onClick={() => askRemove(role)}>
                  {r.remove}
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {adding ? (
        <div className={styles.actions}>
          <input
            ref={addField}
            className={styles.input}
            placeholder={r.newName}
            aria-label={r.newName}
            value={newName}
            onChange={(e) => setNewName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') add();
            }}
          />
          <Button look="primary" disabled={send.busy} onClick={add}>
            {r.addGo}
          </Button>
          <Button onClick={cancelAdd}>{texts.confirm.cancel}</Button>
        </div>
      ) : (
        <button type="button" className={styles.add} onClick={() => setAdding(true)}>
          ＋ {r.add}
        </button>
      )}
      <p className={styles.note}>{r.hiddenNote}</p>
      {asking && (
        <ConfirmDialog
          body={asking.body}
          okLabel={asking.okLabel}
          cancelLabel={asking.cancelLabel}
          danger={asking.danger}
          onCancel={() => setAsking(null)}
          onOk={() => {
            const { action } = asking;
            setAsking(null);
            if (action) void run(action);
          }}
        />
      )}
    </Card>
  );
}
