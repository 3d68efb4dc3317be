import { useEffect } from 'react';
import { Button } from '../components/Button';
import { Modal } from '../components/Modal';
import { texts } from '../lib/texts';
import { useRecordsStore } from '../state/recordsStore';
import { useEveryone } from '../state/staffStore';
import styles from './RecordsDialogs.module.css';

export interface CostDialogProps {
  onClose: () => void;
}

const yen = texts.format.yen;
const hours = texts.format.hours;

// The month's labour cost by person, on the basis the records screen shows.
export function CostDialog({ onClose }: CostDialogProps) {
  const report = useRecordsStore((s) => s.report);
  const basis = useRecordsStore((s) => s.basis);
  const staff = useEveryone();

  useEffect(() => {
    // Every look at the amounts keeps them open a while longer.
    useRecordsStore.getState().touch();
  }, []);

  const nameOf = (id: number) => texts.format.person(staff.find((s) => s.id === id)?.name ?? '');
  const rows = (report?.cost.staff ?? []).filter((c) => c.days > 0);
  const ratesUnset = report?.cost.ratesUnset ?? [];

  return (
    <Modal
      title={texts.cost.title}
      onClose={onClose}
      width={860}
      footer={<Button onClick={onClose}>{texts.cost.close}</Button>}
    >
      <div className={styles.content}>
        <p className={styles.note}>{texts.cost.note}</p>
        <p className={styles.note}>{basis === 'actual' ? texts.cost.basisActual : texts.cost.basisPlan}</p>
        {ratesUnset.length > 0 && <p className={styles.warn}>{texts.cost.ratesUnset}</p>}
        <table className={styles.table}>
          <thead>
            <tr>
              <th className={styles.left}>{texts.cost.colName}</th>
              <th>{texts.cost.colDays}</th>
              <th>{texts.cost.colWork}</th>
              <th>{texts.cost.colNight}</th>
              <th>{texts.cost.colOvertime}</th>
              <th>{texts.cost.colBase}</th>
              <th>{texts.cost.colExtra}</th>
              <th>{texts.cost.colMonthly}</th>
              <th>{texts.cost.colCommute}</th>
              <th>{texts.cost.colAllowance}</th>
              <th>{texts.cost.colTotal}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((c) => {
              const overtime = c.overtimeExtra + c.overtimeOverExtra;
              return (
                <tr key={c.staffId}>
                  <td className={styles.left}>{nameOf(c.staffId)}</td>
                  <td>{texts.cost.daysUnit(c.days)}</td>
                  <td>{hours(c.workMin)}</td>
                  <td>{hours(c.nightMin)}</td>
                  <td>{hours(c.overtimeMin)}</td>
                  <td>{yen(c.base)}</td>
                  <td title={texts.cost.extraBreakdown(yen(overtime), yen(c.nightExtra), yen(c.holidayExtra))}>
                    {yen(overtime + c.nightExtra + c.holidayExtra)}
                  </td>
                  <td>{yen(c.monthly)}</td>
                  <td>{yen(c.commute)}</td>
                  <td>{yen(c.allowance)}</td>
                  <td className={styles.bold}>{yen(c.total)}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
        <p className={styles.total}>
          <span>{texts.cost.total}</span>
          <span className={styles.totalAmount} data-testid="cost-total">
            {yen(report?.cost.total ?? 0)}
          </span>
        </p>
      </div>
    </Modal>
  );
}
