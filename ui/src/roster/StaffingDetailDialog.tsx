import { useEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import type { DayStaffing, Id } from '../api/types';
import { formatMinutes } from '../lib/dates';
import { useMonthStore } from '../state/monthStore';
import { useRosterStore } from '../state/rosterStore';
import { useStaffStore } from '../state/staffStore';
import styles from './StaffingDetailDialog.module.css';
import { breakLines } from './staffingModel';

const span = (start: number, end: number) => `${formatMinutes(start)}〜${formatMinutes(end)}`;

export interface StaffingDetailDialogProps {
  entry: DayStaffing;
  onClose: () => void;
}

// One day's staffing by time band (or pattern) and role, over the whole page.
export function StaffingDetailDialog({ entry, onClose }: StaffingDetailDialogProps) {
  const patterns = useMonthStore((s) => s.patterns);
  const rules = useMonthStore((s) => s.rules);
  const assignments = useRosterStore((s) => s.assignments);
  const staff = useStaffStore((s) => s.staff);
  const roles = useStaffStore((s) => s.roles);
  const closeButton = useRef<HTMLButtonElement>(null);

  useEffect(() => closeButton.current?.focus(), []);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  const nameOf = (id: Id) => staff.find((s) => s.id === id)?.name ?? 'スタッフ';
  const roleName = (id: Id) => roles.find((r) => r.id === id)?.name ?? '';
  const breaks = entry.timed ? breakLines(entry.date, assignments.values(), patterns, rules, staff) : [];

  return createPortal(
    <div
      className={styles.backdrop}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div className={styles.panel} role="dialog" aria-modal="true" aria-label={`${entry.date}の人数の内訳`}>
        <div className={styles.head}>
          <h2 className={styles.heading}>{entry.date} の人数</h2>
          <button ref={closeButton} type="button" className={styles.button} onClick={onClose}>
            閉じる
          </button>
        </div>
        {entry.profileName !== null && <p className={styles.line}>人数パターン：{entry.profileName}</p>}
        {entry.openingHours !== null && (
          <p className={styles.line}>
            営業時間：
            {entry.openingHours.length === 0
              ? '通常は休業'
              : entry.openingHours.map((r) => span(r.startMin, r.endMin)).join(' ／ ')}
          </p>
        )}
        <p className={styles.note}>
          {entry.timed
            ? '休憩を除いた人数です。役割は、その時間に勤務している人の中から一人1役割で割り当てています。人の名前は役割分担の目安です。'
            : '勤務パターンごとの人数です。複数の役割ができる人も、一日1枠として数えます。'}
        </p>
        {entry.rows.length === 0 ? (
          <p className={styles.line}>この日の必要人数は指定されていません。</p>
        ) : (
          <table className={styles.table}>
            <thead>
              <tr>
                <th>時間帯</th>
                <th>配置／必要</th>
                <th>役割ごとの内訳</th>
              </tr>
            </thead>
            <tbody>
              {entry.rows.map((row, i) => {
                const pattern = row.patternId === null ? undefined : patterns.find((p) => p.id === row.patternId);
                return (
                  <tr key={i} className={row.missing !== 0 ? styles.short : undefined}>
                    <td>
                      {span(row.startMin, row.endMin)}
                      {pattern && <div className={styles.sub}>{pattern.name}</div>}
                    </td>
                    <td>
                      <strong>
                        {row.have}／{row.need}人
                      </strong>
                      {row.missing > 0 && <div className={styles.sub}>あと{row.missing}人の配置が必要</div>}
                    </td>
                    <td>
                      {row.roles.length === 0
                        ? '役割指定なし'
                        : row.roles.map((r) => (
                            <div key={r.roleId} className={styles.role}>
                              {roleName(r.roleId)}{' '}
                              <strong>
                                {r.have}／{r.need}人
                              </strong>
                              {r.staffIds.length > 0 && <span className={styles.names}>{r.staffIds.map(nameOf).join('、')}</span>}
                            </div>
                          ))}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
        {entry.timed && (
          <details className={styles.breaks}>
            <summary>この日の休憩時刻</summary>
            {breaks.map((b) => (
              <p key={b.staffId} className={styles.line}>
                {b.name}：{span(b.start, b.end)}
              </p>
            ))}
          </details>
        )}
        <p className={styles.note}>不足している時間や役割を確認して、勤務時間・担当者・休憩を調整してください。</p>
      </div>
    </div>,
    document.body,
  );
}
