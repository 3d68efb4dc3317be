import { formatMinutes } from '../lib/dates';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { patternColour } from './gridModel';
import styles from './StatusBar.module.css';

export interface StatusBarProps {
  // Shown only while the month has a roster.
  hasRoster: boolean;
  cost: number | 'loading' | 'unavailable';
  costLocked: boolean;
  onCost: () => void;
}

const patternSwatch = [undefined, styles.p1, styles.p2, styles.p3] as const;

const fixedItems = [
  { swatch: styles.custom, mark: texts.cell.customMark, label: texts.status.customTime },
  { swatch: styles.rest, mark: texts.cell.rest, label: texts.status.restDay },
  { swatch: styles.must, mark: texts.cell.rest, label: texts.wishes.legendMust },
  { swatch: styles.prefer, mark: texts.cell.rest, label: texts.wishes.legendPrefer },
  { swatch: styles.time, mark: texts.cell.timeMark, label: texts.wishes.legendTime },
];

function costText(cost: StatusBarProps['cost'], locked: boolean): string {
  if (locked) return texts.status.locked;
  if (cost === 'loading') return texts.status.costLoading;
  if (cost === 'unavailable') return texts.status.costUnavailable;
  return texts.format.yen(cost);
}

// The cell colours' legend, the month's planned cost and how to edit.
export function StatusBar({ hasRoster, cost, costLocked, onCost }: StatusBarProps) {
  const patterns = useMonthStore((s) => s.patterns);
  return (
    <div className={styles.bar}>
      <ul className={styles.legend}>
        {patterns.map((p) => (
          <li key={p.id} className={styles.item}>
            <span className={`${styles.swatch} ${patternSwatch[patternColour(p.id)]}`}>{p.name.charAt(0)}</span>
            {p.name} {texts.format.time(formatMinutes(p.startMin), formatMinutes(p.endMin))}
          </li>
        ))}
        {fixedItems.map((item) => (
          <li key={item.label} className={styles.item}>
            <span className={`${styles.swatch} ${item.swatch}`}>{item.mark}</span>
            {item.label}
          </li>
        ))}
      </ul>
      <div className={styles.right}>
        {hasRoster && (
        <button type="button" className={styles.cost} title={texts.status.costHint} onClick={onCost}>
          {texts.status.plannedCost}
          <span className={costLocked ? undefined : styles.amount}>{costText(cost, costLocked)}</span>
        </button>
      )}
        <span className={styles.hint}>{texts.legend.hint}</span>
      </div>
    </div>
  );
}
