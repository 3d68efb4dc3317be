import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type WheelEvent } from 'react';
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

// Which sides of a sideways scroller hide part of its content; a pixel of rounding is not a part.
function hiddenSides(scrollLeft: number, clientWidth: number, scrollWidth: number) {
  return { before: scrollLeft > 1, after: scrollLeft + clientWidth < scrollWidth - 1 };
}

// The bar keeps one line, so a legend longer than the window scrolls; what is cut off is faded
// and a button next to it says there is more and brings it into view. The legend is measured
// when its items change and when its box does, not at every render of the bar: the bar draws
// again with every edit of the roster, and reading the scroll metrics then would lay the whole
// page out in the middle of the edit's drawing.
function useLegendScroll(content: unknown) {
  const ref = useRef<HTMLUListElement>(null);
  const [sides, setSides] = useState({ before: false, after: false });
  const measure = useCallback(() => {
    const el = ref.current;
    if (!el) return;
    const next = hiddenSides(el.scrollLeft, el.clientWidth, el.scrollWidth);
    setSides((was) => (was.before === next.before && was.after === next.after ? was : next));
  }, []);
  // At the next frame, when the engine lays the page out anyway: read at once, in the middle of
  // the drawings that bring the month in, the metrics laid the whole page out an extra time.
  useEffect(() => {
    const frame = requestAnimationFrame(measure);
    return () => cancelAnimationFrame(frame);
  }, [measure, content]);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [measure]);
  // The page's typeface may arrive after the first measure and make the same items wider.
  useEffect(() => {
    const fonts = typeof document.fonts === 'undefined' ? null : document.fonts;
    fonts?.addEventListener('loadingdone', measure);
    return () => fonts?.removeEventListener('loadingdone', measure);
  }, [measure]);

  const step = () => {
    const el = ref.current;
    if (!el) return;
    // Forward a little less than a view, so an item cut at the edge shows whole; back to the start at the end.
    if (sides.after) el.scrollBy({ left: Math.max(40, el.clientWidth - 48) });
    else el.scrollTo({ left: 0 });
  };
  // A mouse wheel turns the legend sideways: that is the only way it can move.
  const onWheel = (event: WheelEvent<HTMLUListElement>) => {
    if (Math.abs(event.deltaY) > Math.abs(event.deltaX)) event.currentTarget.scrollLeft += event.deltaY;
  };
  // The keys move it the same way in every engine, whether or not the engine scrolls a focused list.
  const onKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    const el = event.currentTarget;
    const to = { ArrowLeft: el.scrollLeft - 40, ArrowRight: el.scrollLeft + 40, Home: 0, End: el.scrollWidth }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    el.scrollTo({ left: to });
  };
  return { ref, sides, measure, step, onWheel, onKeyDown };
}

// The cell colours' legend, the month's planned cost and how to edit.
export function StatusBar({ hasRoster, cost, costLocked, onCost }: StatusBarProps) {
  const patterns = useMonthStore((s) => s.patterns);
  const legend = useLegendScroll(patterns);
  const { before, after } = legend.sides;
  const fade = `${before ? styles.fadeBefore : ''} ${after ? styles.fadeAfter : ''}`;
  return (
    <div className={styles.bar}>
      <ul
        ref={legend.ref}
        className={`${styles.legend} ${fade}`}
        aria-label={texts.legend.name}
        // Focusable, so that the arrow keys scroll it as well.
        tabIndex={before || after ? 0 : undefined}
        onScroll={legend.measure}
        onWheel={legend.onWheel}
        onKeyDown={legend.onKeyDown}
      >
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
      {(before || after) && (
        <button
          type="button"
          className={styles.more}
          aria-label={after ? texts.legend.moreName : texts.legend.backName}
          title={after ? texts.legend.moreName : texts.legend.backName}
          onClick={legend.step}
        >
          {after ? texts.legend.more : texts.legend.back}
        </button>
      )}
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
