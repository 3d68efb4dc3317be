import { useState } from 'react';
import { Button } from '../components/Button';
import { Modal } from '../components/Modal';
import { findingText, groupFindings, type NamingContext } from '../lib/findings';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { useRecordsStore } from '../state/recordsStore';
import { useEveryone, useStaffStore } from '../state/staffStore';
import styles from './RecordsDialogs.module.css';

export interface LegalReportDialogProps {
  onClose: () => void;
}

const sevClass: Record<string, string | undefined> = { over: styles.over, check: styles.check, watch: styles.watch };

// "2026-05" → "2026年5月".
function monthLabel(text: string): string {
  const match = /^(\d{4})-(\d{2})$/.exec(text);
  return match ? `${Number(match[1])}年${Number(match[2])}月` : text;
}

// What the labour-law checks noticed in the month, with each person's totals.
export function LegalReportDialog({ onClose }: LegalReportDialogProps) {
  const legal = useRecordsStore((s) => s.legal);
  const basis = useRecordsStore((s) => s.basis);
  const staff = useEveryone();
  const roles = useStaffStore((s) => s.roles);
  const patterns = useMonthStore((s) => s.patterns);
  const coverage = useMonthStore((s) => s.coverage);
  const [avgOpen, setAvgOpen] = useState(false);

  const context: NamingContext = { staff, roles, patterns, coverage };
  const nameOf = (id: number) => texts.format.person(staff.find((s) => s.id === id)?.name ?? '');
  const entries = groupFindings(legal?.findings ?? []);
  const avgDetail = legal?.avgDetail ?? [];
  const lines = (legal?.month ?? []).filter((line) => line.workMin > 0);
  const hours = texts.format.hours;
  const title = `${texts.legal.heading}（${basis === 'actual' ? texts.legal.basisActual : texts.legal.basisPlan}）`;

  return (
    <Modal title={title} onClose={onClose} width={760} footer={<Button onClick={onClose}>{texts.concerns.close}</Button>}>
      <div className={styles.content}>
        <p className={styles.note}>{texts.legal.disclaimer}</p>
        {legal?.flexSkipped && <p className={styles.note}>{texts.legal.flexSkipped}</p>}
        {legal?.no36 && <p className={styles.warn}>{texts.legal.no36Notice}</p>}
        {entries.length === 0 ? (
          <p className={styles.none}>{texts.legal.none}</p>
        ) : (
          <ul className={styles.findings}>
            {entries.map((entry, i) => (
              <li key={i} className={styles.finding}>
                <span className={`${styles.sev} ${sevClass[entry.f.severity] ?? ''}`}>
                  {texts.legal.sev[entry.f.severity] ?? entry.f.severity}
                </span>
                <span>{findingText(entry.f, context, entry.n)}</span>
              </li>
            ))}
          </ul>
        )}
        {avgDetail.length > 0 && (
          <div>
            <button type="button" className={styles.toggle} onClick={() => setAvgOpen((open) => !open)}>
              {avgOpen ? texts.legal.avgDetailClose : texts.legal.avgDetailOpen}
            </button>
            {avgOpen && (
              <ul className={styles.avg}>
                {avgDetail.map((d, i) => (
                  <li key={i}>
                    {nameOf(d.staffId)}：{texts.legal.avgDetailRow(d.months, hours(d.avgMin), d.span.map(monthLabel).join('、'))}
                  </li>
                ))}
              </ul>
            )}
          </div>
        )}
        {lines.length > 0 && (
          <>
            <h3 className={styles.subhead}>{texts.legal.monthTableTitle}</h3>
            <table className={styles.table}>
              <thead>
                <tr>
                  <th className={styles.left}>{texts.legal.colStaff}</th>
                  <th>{texts.legal.colWork}</th>
                  <th>{texts.legal.colOvertime}</th>
                  <th>{texts.legal.colHoliday}</th>
                  <th>{texts.legal.colTotal}</th>
                  <th>{texts.legal.colYear}</th>
                  <th>{texts.legal.colOverCount}</th>
                </tr>
              </thead>
              <tbody>
                {lines.map((line) => (
                  <tr key={line.staffId}>
                    <td className={styles.left}>{nameOf(line.staffId)}</td>
                    <td>{hours(line.workMin)}</td>
                    <td>{hours(line.overtimeMin)}</td>
                    <td>{hours(line.holidayWorkMin)}</td>
                    <td>{hours(line.totalMin)}</td>
                    <td>{hours(line.yearOvertimeMin)}</td>
                    <td>{texts.legal.countLabel(line.overCount)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </>
        )}
      </div>
    </Modal>
  );
}
