import { useState } from 'react';
import type { Role, Staff, StaffInput } from '../api/types';
import { Button } from '../components/Button';
import { Toast } from '../components/Toast';
import { ageFromBirthday, formatMinutes, hasWeekday } from '../lib/dates';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { useRecordsStore } from '../state/recordsStore';
import { useRosterStore } from '../state/rosterStore';
import { blankStaffInput, useStaffStore } from '../state/staffStore';
import { dutyCount, hasOwnWeekHours, shownWeekdays, staffToInput } from './staffForm';
import { StaffForm } from './StaffForm';
import styles from './StaffScreen.module.css';

const TOAST_MS = 1800;
const s = texts.staff;

// Pay stays out of sight while the cost is locked and no PIN has opened it.
export function usePayVisible(): boolean {
  const costLocked = useMonthStore((state) => state.store?.costLocked ?? false);
  // Read so that the screen follows the lock opening and closing.
  useRecordsStore((state) => state.unlockedUntil);
  return !costLocked || useRecordsStore.getState().isUnlocked();
}

// The people who work in the store, and the form that adds or changes one.
export function StaffScreen() {
  const staff = useStaffStore((state) => state.staff);
  const roles = useStaffStore((state) => state.roles);
  const includeRetired = useStaffStore((state) => state.includeRetired);
  const assignments = useRosterStore((state) => state.assignments);
  const payVisible = usePayVisible();
  const [editing, setEditing] = useState<StaffInput | null>(null);
  const [toast, setToast] = useState<string | null>(null);

  const save = async (record: StaffInput) => {
    const { save, includeRetired } = useStaffStore.getState();
    await save(record);
    setEditing(null);
    setToast(record.status === 'active' || includeRetired ? texts.staffForm.saved : s.hiddenAfterSave);
  };

  const addButton = (
    <Button look="primary" onClick={() => setEditing({ ...blankStaffInput, roleIds: [] })}>
      {`＋ ${s.add}`}
    </Button>
  );

  return (
    <section className={styles.screen} aria-label={texts.nav.staff}>
      <div className={styles.bar}>
        <span className={styles.count}>{`${texts.nav.staff}　${s.countLabel(staff.length)}`}</span>
        <label className={styles.retired}>
          <input
            type="checkbox"
            checked={includeRetired}
            onChange={(e) => void useStaffStore.getState().setIncludeRetired(e.target.checked)}
          />
          {s.showRetired}
        </label>
        <span className={styles.spacer} />
        {addButton}
      </div>
      <div className={styles.list}>
        {staff.length === 0 ? (
          <div className={styles.empty}>
            <h2>{s.emptyTitle}</h2>
            <p>{s.emptyBody}</p>
            {addButton}
          </div>
        ) : (
          <StaffTable staff={staff} roles={roles} payVisible={payVisible} onOpen={(p) => setEditing(staffToInput(p))} />
        )}
      </div>
      {editing && (
        <StaffForm
          initial={editing}
          roles={roles}
          payVisible={payVisible}
          dutyDays={dutyCount(assignments, editing.id)}
          onSave={save}
          onClose={() => setEditing(null)}
          onAddRole={(name) => useStaffStore.getState().addRole(name)}
        />
      )}
      <Toast text={toast} durationMs={TOAST_MS} onDone={() => setToast(null)} />
    </section>
  );
}

interface StaffTableProps {
  staff: Staff[];
  roles: Role[];
  payVisible: boolean;
  onOpen: (person: Staff) => void;
}

const statusClass: Record<string, string | undefined> = { active: styles.active, leave: styles.leave, retired: styles.retiredTag };

function wageText(person: Staff): string {
  if (person.hourlyWage !== null) return texts.format.yen(person.hourlyWage);
  if (person.monthlyWage !== null) return texts.format.yen(person.monthlyWage);
  return s.none;
}

function StaffTable({ staff, roles, payVisible, onOpen }: StaffTableProps) {
  const roleName = new Map(roles.map((role) => [role.id, role.name]));
  return (
    <table className={styles.table}>
      <thead>
        <tr>
          <th>{s.col.name}</th>
          <th>{s.col.employment}</th>
          <th>{s.col.roles}</th>
          <th>{s.col.weekdays}</th>
          <th>{s.col.time}</th>
          {payVisible && <th>{s.col.wage}</th>}
          <th>{s.col.status}</th>
        </tr>
      </thead>
      <tbody>
        {staff.map((person) => {
          const age = ageFromBirthday(person.birthday);
          const days = shownWeekdays(person);
          const personRoles = person.roleIds.map((id) => roleName.get(id)).filter((name) => name !== undefined);
          return (
            <tr
              key={person.id}
              tabIndex={0}
              className={styles.row}
              onClick={() => onOpen(person)}
              onKeyDown={(e) => {
                if (e.key === 'Enter') onOpen(person);
              }}
            >
              <td>
                <strong>{texts.format.person(person.name)}</strong>
                {age !== null && <small className={styles.age}>{`　${texts.staffForm.age(age)}`}</small>}
              </td>
              <td className={styles.keep}>{texts.option.employment[person.employment] ?? person.employment}</td>
              <td>
                {personRoles.length === 0
                  ? s.none
                  : personRoles.map((name) => (
                      <span key={name} className={styles.tag}>
                        {name}
                      </span>
                    ))}
              </td>
              <td className={styles.weekdays}>
                {texts.format.weekdays.map((char, day) => (
                  <span key={char} className={hasWeekday(days, day) ? undefined : styles.off}>
                    {char}
                  </span>
                ))}
              </td>
              <td>
                {person.availableFrom !== null && person.availableTo !== null
                  ? texts.format.time(formatMinutes(person.availableFrom), formatMinutes(person.availableTo))
                  : s.none}
                {hasOwnWeekHours(person) && <small className={styles.sub}>{s.weeklySet}</small>}
              </td>
              {payVisible && <td>{wageText(person)}</td>}
              <td>
                <span className={`${styles.tag} ${statusClass[person.status] ?? ''}`}>
                  {texts.option.status[person.status] ?? person.status}
                </span>
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
