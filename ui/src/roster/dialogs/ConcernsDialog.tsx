import { useState } from 'react';
import type { Finding } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { findingText, type FindingEntry } from '../../lib/findings';
import { texts } from '../../lib/texts';
import { useRosterStore } from '../../state/rosterStore';
import { useStaffStore } from '../../state/staffStore';
import { concernEntries, useNamingContext } from './concerns';
import styles from './ConcernsDialog.module.css';

const tagClass: Record<string, string | undefined> = {
  over: styles.over,
  check: styles.check,
  watch: styles.watch,
};

// The cell a finding points at: its own staff member, else the first active one; none without
// a day or without anyone to show.
export function targetOf(f: Finding, firstActive: number | undefined): { staffId: number; dayIndex: number } | null {
  if (f.day == null) return null;
  const staffId = f.staffId ?? firstActive;
  return staffId == null ? null : { staffId, dayIndex: f.day };
}

export function ConcernsDialog({ onClose }: { onClose: () => void }) {
  const concerns = useRosterStore((s) => s.concerns);
  const legal = useRosterStore((s) => s.legal);
  const staff = useStaffStore((s) => s.staff);
  const context = useNamingContext();
  const [detailsOpen, setDetailsOpen] = useState(false);

  const { diagnosis, legal: law } = concernEntries(concerns, legal);
  const total = diagnosis.length + law.length;
  const firstActive = staff.find((s) => s.status === 'active')?.id;

  const goThere = (f: Finding) => {
    const target = targetOf(f, firstActive);
    if (!target) return;
    useRosterStore.getState().setHighlight(target);
    onClose();
  };

  const seeButton = (f: Finding) =>
    f.day != null && (
      <button type="button" className={styles.see} onClick={() => goThere(f)}>
        {texts.concerns.goThere}
      </button>
    );

  const row = (entry: FindingEntry, i: number, tag?: string) => (
    <li key={i} className={styles.entry}>
      <span className={styles.number}>{i + 1}.</span>
      {tag !== undefined && <span className={`${styles.tag} ${tagClass[entry.f.severity] ?? ''}`}>{tag}</span>}
      <span className={entry.f.severity === 'blocking' ? `${styles.text} ${styles.blocking}` : styles.text}>
        {findingText(entry.f, context, entry.n)}
      </span>
      {seeButton(entry.f)}
    </li>
  );

  const showLegal = law.length > 0 || legal?.flexSkipped === true || legal?.no36 === true;
  const hasAverage = law.some((e) => e.f.kind.startsWith('legal_avg')) && (legal?.avgDetail.length ?? 0) > 0;
  const nameOf = (id: number) => staff.find((s) => s.id === id)?.name ?? '';

  return (
    <Modal
      title={texts.concerns.title(total)}
      onClose={onClose}
      width={620}
      maxHeight="80vh"
      dim={35}
      footerSpread={total > 0}
      footer={
        <>
          {total > 0 && (
            <Button
              onClick={() => {
                useRosterStore.getState().dismissConcerns();
                onClose();
              }}
            >
              {texts.concerns.dismissAll}
            </Button>
          )}
          <Button onClick={onClose}>{texts.concerns.close}</Button>
        </>
      }
    >
      {total === 0 ? (
        <p className={styles.none}>{texts.concerns.none}</p>
      ) : (
        <div className={styles.content}>
          {diagnosis.length > 0 && <ol className={styles.list}>{diagnosis.map((e, i) => row(e, i))}</ol>}
          {showLegal && (
            <section className={styles.legal} aria-label={texts.legal.heading}>
              <h3 className={styles.heading}>{texts.legal.heading}</h3>
              <p className={styles.note}>{texts.legal.disclaimerShort}</p>
              {legal?.flexSkipped && <p className={styles.note}>{texts.legal.flexSkipped}</p>}
              {law.length > 0 ? (
                <ol className={styles.list}>{law.map((e, i) => row(e, i, texts.legal.sev[e.f.severity] ?? e.f.severity))}</ol>
              ) : (
                <p className={styles.nothing}>{texts.legal.none}</p>
              )}
              {hasAverage && legal && (
                <>
                  <button type="button" className={styles.toggle} onClick={() => setDetailsOpen(!detailsOpen)}>
                    {detailsOpen ? texts.legal.avgDetailClose : texts.legal.avgDetailOpen}
                  </button>
                  {detailsOpen && (
                    <ul className={styles.details}>
                      {legal.avgDetail.map((d, i) => (
                        <li key={i}>
                          {texts.format.person(nameOf(d.staffId))}：
                          {texts.legal.avgDetailRow(d.months, texts.format.hours(d.avgMin), spanText(d.span))}
                        </li>
                      ))}
                    </ul>
                  )}
                </>
              )}
            </section>
          )}
        </div>
      )}
    </Modal>
  );
}

const spanText = (span: unknown) => (Array.isArray(span) ? span.map(String).join('、') : '');
