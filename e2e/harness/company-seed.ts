// A company of several stores with confirmed people, seeded through the command surface, for the
// company screen's tests and screenshots.

import type { BrowserFace } from './program';
import { finishSetup, personName, shownMonth } from './seed';

type Json = Record<string, unknown>;
export type CompanySnapshot = {
  revision: number;
  stores: { id: number; name: string; roles: { id: number; name: string }[]; patterns: { id: number; name: string }[]; needs: unknown[] }[];
  people: ({ staff: { id: number; name: string }; homeStoreId: number; conditionsConfirmed: boolean; memberships: { storeId: number; roleIds: number[] }[] } & Json)[];
  duties: { id: number; personId: number; storeId: number; date: string; label: string }[];
  issues: { kind: string; storeId: number | null; message: string }[];
} & Json;

export interface CompanySeed {
  // Store names; the first is the store that existed before company mode.
  stores?: string[];
  // People per store (names from the shared name list, each store its own).
  peoplePerStore?: number;
  // Make the shown month's duties for every store.
  generate?: boolean;
}

// Runs one company operation on the shown month with the snapshot's revision.
export async function companyOp(face: BrowserFace, current: CompanySnapshot, op: string, payload: Json): Promise<CompanySnapshot> {
  const { year, month } = shownMonth();
  return (await face.invoke('company_command', { op, year, month, payload, revision: current.revision })) as CompanySnapshot;
}

export async function companySnapshot(face: BrowserFace): Promise<CompanySnapshot> {
  const { year, month } = shownMonth();
  return (await face.invoke('company_command', { op: 'snapshot', year, month, payload: {} })) as CompanySnapshot;
}

// Company mode on a store opened every day from 9:00 to 22:00, the other stores copied from it,
// and every person confirmed with the hall or the kitchen (every third both) at his home store;
// every fifth also helps at the next store. Call before opening the page: the page then starts
// in the company screen.
export async function seedCompany(face: BrowserFace, seed: CompanySeed = {}): Promise<CompanySnapshot> {
  const stores = seed.stores ?? ['本店', '駅前店', '北口店'];
  const perStore = seed.peoplePerStore ?? 7;
  await finishSetup(face);
  const store = (await face.invoke('get_store')) as Json;
  await face.invoke('save_store', { store: { ...store, name: stores[0], openWeekdays: 127, openFrom: 540, openTo: 1320 } });
  await face.invoke('company_enable');

  let snap = await companySnapshot(face);
  const first = snap.stores[0].id;
  for (const name of stores.slice(1)) snap = await companyOp(face, snap, 'add_store', { name, templateId: first });
  let n = 0;
  for (const s of snap.stores) {
    const names = Array.from({ length: perStore }, () => personName(n++));
    snap = await companyOp(face, snap, 'bulk_people', { names, storeId: s.id, templateId: null });
  }
  const ids = snap.stores.map((s) => s.id);
  for (const [i, person] of [...snap.people].entries()) {
    const home = snap.stores.find((s) => s.id === person.homeStoreId)!;
    // The hall and the kitchen are the roles with needs: everyone takes one, every third both.
    const roleOf = (s: CompanySnapshot['stores'][number]) => {
      const named = (name: string) => s.roles.find((r) => r.name === name)?.id;
      const ids = i % 3 === 0 ? [named('ホール'), named('キッチン')] : [named(i % 2 ? 'ホール' : 'キッチン')];
      return ids.filter((id): id is number => id !== undefined);
    };
    const memberships = [{ storeId: home.id, roleIds: roleOf(home) }];
    if (i % 5 === 0 && ids.length > 1) {
      const other = snap.stores[(ids.indexOf(home.id) + 1) % ids.length];
      memberships.push({ storeId: other.id, roleIds: roleOf(other) });
    }
    snap = await companyOp(face, snap, 'save_person', { person: { ...person, memberships, conditionsConfirmed: true } });
  }
  if (seed.generate) snap = await companyOp(face, snap, 'generate', { storeIds: ids });
  return snap;
}
