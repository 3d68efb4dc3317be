import { useId, useState } from 'react';
import type { Person, Snapshot } from '../../api/types';
import { Button } from '../../components/Button';
import { formatDuration } from '../../lib/dates';
import { texts } from '../../lib/texts';
import type { RunOp } from '../runOp';
import { BulkPeopleDialog } from './BulkPeopleDialog';
import { MergePeopleDialog } from './MergePeopleDialog';
import styles from './People.module.css';
import { newPerson, searchPeople, statusText, storeName } from './peopleModel';
import { PersonEditor } from './PersonEditor';

const p = texts.companyPeople;

export interface PeopleListProps {
  snapshot: Snapshot;
  runOp: RunOp;
  busy: boolean;
}

type OpenDialog = { kind: 'editor'; person: Person } | { kind: 'paste' } | { kind: 'merge' };

// Every person of every store, once each, whatever the number of stores the person works at.
export function PeopleList({ snapshot, runOp, busy }: PeopleListProps) {
  const searchId = useId();
  const [search, setSearch] = useState('');
  const [dialog, setDialog] = useState<OpenDialog | null>(null);
  const close = () => setDialog(null);
  const people = searchPeople(snapshot.people, search);

  return (
    <section className={styles.list}>
      <div className={styles.head}>
        <div className={styles.titles}>
          <h2 className={styles.heading}>{p.title}</h2>
          <p className={styles.hint}>{p.lead}</p>
        </div>
        <Button disabled={busy} onClick={() => setDialog({ kind: 'merge' })}>
          {p.merge}
        </Button>
        <Button disabled={busy} onClick={() => setDialog({ kind: 'paste' })}>
          {p.paste}
        </Button>
        <Button look="primary" disabled={busy} onClick={() => setDialog({ kind: 'editor', person: newPerson(snapshot) })}>
          {p.add}
        </Button>
      </div>

      <div className={styles.search}>
        <label htmlFor={searchId}>{p.search}</label>
        <input
          id={searchId}
          type="search"
          placeholder={p.searchPlaceholder}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
      </div>

      <div className={styles.tableBox}>
        <table className={styles.table}>
          <thead>
            <tr>
              <th>{p.colPerson}</th>
              <th>{p.colStores}</th>
              <th>{p.colMonth}</th>
              <th>{p.colLimits}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {snapshot.people.length === 0 && (
              <tr>
                <td colSpan={5} className={styles.none}>
                  {p.empty}
                </td>
              </tr>
            )}
            {people.map((person) => {
              const summary = snapshot.summaries.find((s) => s.personId === person.staff.id);
              return (
                <tr key={person.staff.id}>
                  <td>
                    <strong>{person.staff.name}</strong>
                    <small className={person.conditionsConfirmed ? styles.sub : `${styles.sub} ${styles.waiting}`}>
                      {statusText(person)}
                    </small>
                  </td>
                  <td>
                    {storeName(snapshot, person.homeStoreId)}
                    <small className={styles.sub}>
                      {p.workable(person.memberships.map((ms) => storeName(snapshot, ms.storeId)).join('、'))}
                    </small>
                  </td>
                  <td>
                    {formatDuration(summary?.minutes ?? 0)}
                    <small className={styles.sub}>
                      {p.monthLine(summary?.days ?? 0, summary?.earlyCount ?? 0, summary?.helpCount ?? 0)}
                    </small>
                  </td>
                  <td>
                    {person.maxMonthMinutes === null ? p.noTimeLimit : formatDuration(person.maxMonthMinutes)}
                    <small className={styles.sub}>
                      {person.maxEarlyCount === null ? p.noEarlyLimit : p.earlyLimit(person.maxEarlyCount)}
                    </small>
                  </td>
                  <td className={styles.action}>
                    <Button
                      disabled={busy}
                      aria-label={`${person.staff.name}の${p.edit}`}
                      onClick={() => setDialog({ kind: 'editor', person: structuredClone(person) })}
                    >
                      {p.edit}
                    </Button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>

      {dialog?.kind === 'editor' && <PersonEditor person={dialog.person} snapshot={snapshot} runOp={runOp} onClose={close} />}
      {dialog?.kind === 'paste' && <BulkPeopleDialog snapshot={snapshot} runOp={runOp} onClose={close} />}
      {dialog?.kind === 'merge' && <MergePeopleDialog snapshot={snapshot} runOp={runOp} onClose={close} />}
    </section>
  );
}
