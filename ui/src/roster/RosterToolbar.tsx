import { daysInMonth } from '../lib/dates';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { useRosterStore } from '../state/rosterStore';
import styles from './RosterToolbar.module.css';

export interface RosterToolbarProps {
  // Whether a month's duties have come in. Until then the actions stay out: the count of concerns
  // comes with the month, and the buttons drawn before it would move aside for it.
  monthIn: boolean;
  concerns: number;
  canUndo: boolean;
  onOpenWishes: () => void;
  onMakeShift: () => void;
  onCarry: () => void;
  onOpenConcerns: () => void;
  onUndo: () => void;
  onOpenBackups: () => void;
  onSavePrint: () => void;
}

// Month navigation, the view options and the roster's actions. It holds nothing of its own: the
// view lives in the roster store, the dialogs' open flags in the root.
export function RosterToolbar(props: RosterToolbarProps) {
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const view = useRosterStore((s) => s.view);
  const showRole = useRosterStore((s) => s.showRole);
  const days = daysInMonth(year, month);

  const goPrev = () => void useMonthStore.getState().goPrevMonth();
  const goNext = () => void useMonthStore.getState().goNextMonth();

  return (
    <div className={styles.toolbar}>
      <button type="button" className={styles.plain} onClick={goPrev}>
        ◀ {texts.toolbar.prevMonth}
      </button>
      <span className={styles.month}>{texts.format.yearMonth(year, month)}</span>
      <button type="button" className={styles.plain} onClick={goNext}>
        {texts.toolbar.nextMonth} ▶
      </button>
      <span className={styles.range}>{texts.format.rangeShort(1, days)}</span>
      <label className={styles.check}>
        <input
          type="checkbox"
          checked={view === 'whole-month'}
          onChange={(e) => useRosterStore.getState().setView(e.target.checked ? 'whole-month' : 'normal')}
        />
        {texts.toolbar.seeWholeMonth}
      </label>
      <label className={styles.check}>
        <input type="checkbox" checked={showRole} onChange={() => useRosterStore.getState().toggleRole()} />
        {texts.toolbar.showRole}
      </label>
      {props.monthIn && <MonthActions {...props} />}
    </div>
  );
}

function MonthActions(props: RosterToolbarProps) {
  return (
    <>
      <span className={styles.spacer} />
      {props.canUndo ? (
        <button type="button" className={styles.plain} onClick={props.onUndo}>
          ↩ {texts.toolbar.undo}
        </button>
      ) : (
        <button type="button" className={styles.plain} onClick={props.onOpenBackups}>
          ↩ {texts.toolbar.backToBefore}
        </button>
      )}
      <button type="button" className={styles.plain} onClick={props.onCarry}>
        {texts.toolbar.copyLastMonth}
      </button>
      <button type="button" className={styles.dark} onClick={props.onOpenWishes}>
        {texts.toolbar.enterLeaveWishes}
      </button>
      <span className={styles.separator} />
      <button type="button" className={styles.primary} onClick={props.onMakeShift}>
        {texts.toolbar.makeShift}
      </button>
      {props.concerns > 0 && (
        <button type="button" className={styles.concern} onClick={props.onOpenConcerns}>
          <span className={styles.dot} aria-hidden="true" />⚠ {texts.toolbar.concerns} {props.concerns}
        </button>
      )}
      <button type="button" className={styles.go} onClick={props.onSavePrint}>
        {texts.toolbar.savePrint}
      </button>
    </>
  );
}
