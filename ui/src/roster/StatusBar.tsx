import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type WheelEvent } from 'react';
import { formatMinutes } from '../lib/dates';
import { texts } from '../lib/texts';
import { conditionsInOf, useMonthStore } from '../state/monthStore';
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

// The first item of each page of the legend. Every item of a page shows whole: all of them when
// they fit the room, else as many as fit beside the button that turns the pages (`reserve`, its
// width and gap); an item wider than that room still takes a page of its own.
export function legendPages(widths: readonly number[], gap: number, room: number, reserve: number): number[] {
  const total = widths.reduce((sum, w) => sum + w, 0) + gap * Math.max(0, widths.length - 1);
  if (total <= room) return [0];
  const starts = [0];
  for (let start = 0; ; ) {
    let end = start;
    let used = 0;
    while (end < widths.length && used + (end > start ? gap : 0) + widths[end]! <= room - reserve) {
      used += (end > start ? gap : 0) + widths[end]!;
      end += 1;
    }
    end = Math.max(end, start + 1);
    if (end >= widths.length) return starts;
    starts.push(end);
    start = end;
  }
}

const samePages = (a: readonly number[], b: readonly number[]) => a.length === b.length && a.every((v, i) => v === b[i]);

// The bar keeps one line, so a legend longer than the window shows a page of whole items at a
// time, and a button beside them says there is more and turns to it. The legend is measured when
// its items change and when its box does, not at every render of the bar: the bar draws again with
// every edit of the roster, and reading the sizes then would lay the whole page out in the middle
// of the edit's drawing.
function useLegendPages(content: unknown) {
  const area = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const [pages, setPages] = useState<number[]>([0]);
  const [page, setPage] = useState(0);
  // The items whose pages are known: until then the legend is out of sight, since its first page
  // could still lose an item to the button.
  const shownContent = useRef(content);
  shownContent.current = content;
  const [measuredFor, setMeasuredFor] = useState<unknown>(undefined);
  const measure = useCallback(() => {
    const [box, ul] = [area.current, list.current];
    if (!box || !ul) return;
    const widths = Array.from(ul.children, (item) => (item as HTMLElement).offsetWidth);
    const gap = parseFloat(getComputedStyle(ul).columnGap) || 0;
    const areaGap = parseFloat(getComputedStyle(box).columnGap) || 0;
    const next = legendPages(widths, gap, box.clientWidth, (button.current?.offsetWidth ?? 0) + areaGap);
    setPages((was) => (samePages(was, next) ? was : next));
    setMeasuredFor(shownContent.current);
  }, []);
  // At the next frame, when the engine lays the page out anyway: read at once, in the middle of
  // the drawings that bring the month in, the sizes laid the whole page out an extra time.
  useEffect(() => {
    const frame = requestAnimationFrame(measure);
    return () => cancelAnimationFrame(frame);
  }, [measure, content]);
  useLayoutEffect(() => {
    const el = area.current;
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

  const last = pages.length - 1;
  const shown = Math.min(page, last);
  const turn = (to: number) => setPage(Math.max(0, Math.min(last, to)));
  // Forward a page; from the last one back to the first.
  const step = () => turn(shown < last ? shown + 1 : 0);
  // A mouse wheel turns the pages too.
  const onWheel = (event: WheelEvent<HTMLUListElement>) => {
    const delta = Math.abs(event.deltaY) > Math.abs(event.deltaX) ? event.deltaY : event.deltaX;
    if (delta !== 0) turn(shown + Math.sign(delta));
  };
  const onKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    const to = { ArrowLeft: shown - 1, ArrowRight: shown + 1, Home: 0, End: last }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    turn(to);
  };
  // Which items the shown page holds: [from, to).
  const from = pages[shown] ?? 0;
  const to = pages[shown + 1] ?? Number.POSITIVE_INFINITY;
  return { area, list, button, measured: measuredFor === content, paged: last > 0, atEnd: shown === last, from, to, step, onWheel, onKeyDown };
}

// The cell colours' legend, the month's planned cost and how to edit.
export function StatusBar({ hasRoster, cost, costLocked, onCost }: StatusBarProps) {
  const patterns = useMonthStore((s) => s.patterns);
  // The patterns' items come first: the fixed ones, drawn before them, would move aside for them.
  const patternsIn = useMonthStore(conditionsInOf);
  const legend = useLegendPages(patterns);
  const legendSeen = patternsIn && legend.measured;
  // Items off the shown page stay laid out, out of sight, so that they can be measured.
  const place = (index: number) => (index >= legend.from && index < legend.to ? styles.item : `${styles.item} ${styles.away}`);
  return (
    <div className={styles.bar}>
      <div ref={legend.area} className={styles.legendArea}>
        <ul
          ref={legend.list}
          className={legendSeen ? styles.legend : `${styles.legend} ${styles.unseen}`}
          aria-label={texts.legend.name}
          // Focusable, so that the arrow keys turn its pages as well.
          tabIndex={legend.paged ? 0 : undefined}
          onWheel={legend.onWheel}
          onKeyDown={legend.onKeyDown}
        >
          {patterns.map((p, i) => (
            <li key={p.id} className={place(i)}>
              <span className={`${styles.swatch} ${patternSwatch[patternColour(p.id)]}`}>{p.name.charAt(0)}</span>
              {p.name} {texts.format.time(formatMinutes(p.startMin), formatMinutes(p.endMin))}
            </li>
          ))}
          {fixedItems.map((item, i) => (
            <li key={item.label} className={place(patterns.length + i)}>
              <span className={`${styles.swatch} ${item.swatch}`}>{item.mark}</span>
              {item.label}
            </li>
          ))}
        </ul>
        {/* Kept out of sight while every item fits, so that its width is known when they do not. */}
        <button
          ref={legend.button}
          type="button"
          className={!legend.paged ? `${styles.more} ${styles.away}` : legendSeen ? styles.more : `${styles.more} ${styles.unseen}`}
          aria-label={legend.atEnd ? texts.legend.backName : texts.legend.moreName}
          aria-hidden={legend.paged ? undefined : true}
          tabIndex={legend.paged ? undefined : -1}
          title={legend.atEnd ? texts.legend.backName : texts.legend.moreName}
          onClick={legend.step}
        >
          {legend.atEnd ? texts.legend.back : texts.legend.more}
        </button>
      </div>
      <div className={styles.right}>
        {/* Out of sight without a roster, yet in its place: the cost coming with the month would
            push the bar's right end aside. */}
        <button
          type="button"
          className={hasRoster ? styles.cost : `${styles.cost} ${styles.unseen}`}
          title={texts.status.costHint}
          onClick={onCost}
          aria-hidden={hasRoster ? undefined : true}
          tabIndex={hasRoster ? undefined : -1}
        >
          {texts.status.plannedCost}
          <span className={costLocked ? undefined : styles.amount}>{costText(cost, costLocked)}</span>
        </button>
        <span className={styles.hint}>{texts.legend.hint}</span>
      </div>
    </div>
  );
}
