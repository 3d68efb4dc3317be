import { useState } from 'react';
import type { Id, NeedCell, Pattern, Role } from '../api/types';
import { texts } from '../lib/texts';
import styles from './NeedTable.module.css';
import { looseNumber } from '../lib/numbers';

// A typed head count: a whole number from 0 to 99; anything that is no number counts 0.
export function needCount(text: string): number {
  const value = looseNumber(text);
  if (value === null) return 0;
  return Math.min(99, Math.max(0, Math.floor(value)));
}

export const cellKey = (roleId: Id, patternId: Id) => `${roleId}:${patternId}`;

export interface NeedTableProps {
  patterns: readonly Pattern[];
  roles: readonly Role[];
  cells: readonly NeedCell[];
  onChange: (roleId: Id, patternId: Id, count: number) => void;
  label: string;
}

// One field: while it has the focus it shows what is typed ("2." on the way to "2.5"); the count
// it stands for goes out on every keystroke. A count replaced from outside (a reload) shows at once.
function CountField({ value, label, onChange }: { value: number; label: string; onChange: (count: number) => void }) {
  const [typing, setTyping] = useState<string | null>(null);
  const shown = typing !== null && needCount(typing) === value ? typing : String(value);
  return (
    <input
      className={styles.count}
      inputMode="numeric"
      aria-label={label}
      value={shown}
      onFocus={(e) => {
        setTyping(String(value));
        e.currentTarget.select();
      }}
      onChange={(e) => {
        setTyping(e.target.value);
        onChange(needCount(e.target.value));
      }}
      onBlur={() => setTyping(null)}
    />
  );
}

// Roles down, patterns across, a head count in each cell. Rows: the roles in use and any role that
// already has a cell here.
export function NeedTable({ patterns, roles, cells, onChange, label }: NeedTableProps) {
  const counts = new Map(cells.map((cell) => [cellKey(cell.roleId, cell.patternId), cell.count]));
  const shown = roles.filter((role) => role.active || cells.some((cell) => cell.roleId === role.id));
  return (
    <table className={styles.table} aria-label={label}>
      <thead>
        <tr>
          <th scope="col">{texts.staff.col.roles}</th>
          {patterns.map((p) => (
            <th key={p.id} scope="col">
              {p.name}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {shown.map((role) => (
          <tr key={role.id}>
            <th scope="row" className={styles.role}>
              {role.name}
            </th>
            {patterns.map((p) => (
              <td key={p.id}>
                <CountField
                  label={`${role.name}・${p.name}`}
                  value={counts.get(cellKey(role.id, p.id)) ?? 0}
                  onChange={(count) => onChange(role.id, p.id, count)}
                />
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}
