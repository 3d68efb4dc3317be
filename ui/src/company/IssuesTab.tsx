import type { Id, Snapshot } from '../api/types';
import { texts } from '../lib/texts';
import styles from './CompanyScreen.module.css';
import { issueDay, shownIssues } from './screenRules';

const t = texts.company;

// The month's findings of the selected stores, and those that belong to no store.
export function IssuesTab({ snapshot, selected }: { snapshot: Snapshot; selected: readonly Id[] }) {
  const issues = shownIssues(snapshot, selected);
  const storeName = (id: Id | null) => snapshot.stores.find((s) => s.id === id)?.name;
  const personName = (id: Id | null) => snapshot.people.find((p) => p.staff.id === id)?.staff.name;
  return (
    <section className={styles.section}>
      <h2 className={styles.heading}>{t.issuesTitle}</h2>
      <p className={styles.lead}>{t.issuesLead}</p>
      {issues.length === 0 ? (
        <p className={styles.empty}>{t.issuesNone}</p>
      ) : (
        <ul className={styles.issues}>
          {issues.map((issue, index) => {
            const shortage = issue.kind === 'shortage';
            return (
              <li key={index} className={styles.issue}>
                <span className={styles.issueDay}>{issueDay(issue.date)}</span>
                {storeName(issue.storeId) !== undefined && <span className={styles.issueWho}>{storeName(issue.storeId)}</span>}
                {personName(issue.personId) !== undefined && (
                  <span className={styles.issueWho}>{personName(issue.personId)}</span>
                )}
                <span className={shortage ? `${styles.tag} ${styles.tagShort}` : styles.tag}>
                  {shortage ? t.issueShortage : t.issueConstraint}
                </span>
                <span className={styles.issueText}>{issue.message}</span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
