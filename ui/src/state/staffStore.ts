// The staff and the roles, as the staff screen, the roster's name column and the forms read them.

import { useEffect, useState } from 'react';
import { create } from 'zustand';
import { addRole, listRoles, listStaff, saveStaff } from '../api/commands';
import type { Id, Role, Staff, StaffInput } from '../api/types';
import { errorMessage } from '../lib/errorMessage';
import { conditionsChanged } from './conditionsChanged';
import { Generation } from './queue';

export const blankStaffInput: Readonly<StaffInput> = Object.freeze({
  id: null,
  name: '',
  employment: 'part_time',
  status: 'active',
  startedOn: null,
  birthday: null,
  availableWeekdays: 127,
  availableFrom: null,
  availableTo: null,
  fixedWeekdays: 0,
  desiredDays: null,
  desiredHours: null,
  maxConsecutive: null,
  hourlyWage: null,
  monthlyWage: null,
  commuteFee: null,
  allowance: null,
  roleIds: [],
});

export interface StaffState {
  staff: Staff[];
  roles: Role[];
  includeRetired: boolean;
  loading: boolean;
  loaded: boolean;
  error: string | null;
  load(): Promise<void>;
  setIncludeRetired(flag: boolean): Promise<void>;
  save(input: StaffInput): Promise<Id>;
  reloadRoles(): Promise<void>;
  addRole(name: string): Promise<Id>;
}

// Reads of the staff list can overtake each other (ticking the retired box twice quickly): only
// the newest one is shown.
const staffReads = new Generation();

export const useStaffStore = create<StaffState>()((set, get) => {
  async function readStaff(): Promise<Staff[] | null> {
    const token = staffReads.next();
    const staff = await listStaff(get().includeRetired);
    return staffReads.isCurrent(token) ? staff : null;
  }

  const withStaff = (staff: Staff[] | null) => (staff ? { staff } : {});

  return {
    staff: [],
    roles: [],
    includeRetired: false,
    loading: false,
    loaded: false,
    error: null,

    async load() {
      set({ loading: true, error: null });
      try {
        const [roles, staff] = await Promise.all([listRoles(), readStaff()]);
        set({ roles, ...withStaff(staff), loading: false, loaded: true });
      } catch (error) {
        set({ error: errorMessage(error), loading: false, loaded: true });
      }
    },

    async setIncludeRetired(flag) {
      set({ includeRetired: flag });
      try {
        set(withStaff(await readStaff()));
      } catch (error) {
        set({ error: errorMessage(error) });
      }
    },

    // A person's days, hours, roles or leaving change the roster's concerns as well.
    async save(input) {
      const id = await saveStaff(input);
      set(withStaff(await readStaff()));
      void conditionsChanged();
      return id;
    },

    // Called after a role was renamed, put out of use or removed: the needs it held go with it.
    async reloadRoles() {
      try {
        const [roles, staff] = await Promise.all([listRoles(), readStaff()]);
        set({ roles, ...withStaff(staff) });
        void conditionsChanged();
      } catch (error) {
        set({ error: errorMessage(error) });
      }
    },

    async addRole(name) {
      const id = await addRole(name);
      set({ roles: await listRoles() });
      return id;
    },
  };
});

// The people with a row on the roster: the active ones. Someone on leave or retired keeps the
// duties stored for him, but they count nowhere on the roster screen, as the core counts them.
export function onRoster(staff: readonly Staff[]): Staff[] {
  return staff.filter((s) => s.status === 'active');
}

// Everyone the store ever had, retired people included, for naming the rows of reports that
// still hold them (hours worked, the labour-law totals). Until the list arrives, or when it
// cannot be read, the shown list names whom it can.
export function useEveryone(): Staff[] {
  const shown = useStaffStore((s) => s.staff);
  const [everyone, setEveryone] = useState<Staff[] | null>(null);
  useEffect(() => {
    let current = true;
    listStaff(true).then(
      (all) => current && setEveryone(all),
      () => undefined,
    );
    return () => {
      current = false;
    };
    // A save or a change of status comes with a new shown list: the whole list is read again.
  }, [shown]);
  return everyone ?? shown;
}
