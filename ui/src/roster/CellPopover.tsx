import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { daySummary, replacementCandidates } from '../api/commands';
import type { Candidate, Id } from '../api/types';
import { toastBand } from '../components/Toast';
import { dayLabel, formatMinutes, isoDate } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import type { CellDuty } from '../state/rosterStore';
import { useStaffStore } from '../state/staffStore';
import styles from './CellPopover.module.css';
import { clampIntoWindow, patternMapOf, patternSpan } from './gridModel';
import { breakOf, candidateNote, currentDutyText, isSelectable, readOwnTimes, timeInputsFor } from './popoverModel';

export interface CellTarget {
  staffId: Id;
  dayIndex: number;
  staffName: string;
  duty: CellDuty;
  // Where the grid proposes to put the panel, in viewport pixels.
  x: number;
  y: number;
}

export interface CellPopoverProps {
  target: CellTarget;
  onPick: (duty: CellDuty, overMustRest?: boolean) => void;
  onReplace: (fromId: Id, toId: Id, duty: CellDuty) => void;
  onClose: () => void;
}

type Mode = 'duty' | 'replace' | 'time' | 'confirmMustRest';

const MARGIN = 8;

// The one place where a single cell is edited. It never writes: the grid does, with what it hands back.
export function CellPopover({ target, onPick, onReplace, onClose }: CellPopoverProps) {
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const patterns = useMonthStore((s) => s.patterns);
  const store = useMonthStore((s) => s.store);
  const wish = useMonthStore((s) => s.wishOf(target.staffId, target.dayIndex));
  const staff = useStaffStore((s) => s.staff);

  const [mode, setMode] = useState<Mode>('duty');
  const [summary, setSummary] = useState<[number, number] | null>(null);
  const [candidates, setCandidates] = useState<Candidate[] | null>(null);
  const [candidateError, setCandidateError] = useState<string | null>(null);
  const [chosen, setChosen] = useState<Id | null>(null);
  const [pending, setPending] = useState<CellDuty>(null);
  const [fromText, setFromText] = useState('');
  const [toText, setToText] = useState('');
  const [timeError, setTimeError] = useState<string | null>(null);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const [replaceRound, setReplaceRound] = useState(0);
  const panel = useRef<HTMLDivElement>(null);

  const patternMap = useMemo(() => patternMapOf(patterns), [patterns]);
  const date = isoDate(year, month, target.dayIndex + 1);
  const day = dayLabel(year, month, target.dayIndex);
  const duty = target.duty;

  useEffect(() => {
    let live = true;
    setSummary(null);
    daySummary(year, month, date).then(
      (answer) => live && setSummary(answer),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [year, month, date]);

  // Every entry into the replacement list asks the core again.
  useEffect(() => {
    if (replaceRound === 0 || duty?.kind !== 'pattern') return undefined;
    let live = true;
    setCandidates(null);
    setCandidateError(null);
    const roleIds = staff.find((s) => s.id === target.staffId)?.roleIds ?? [];
    replacementCandidates(year, month, date, duty.patternId, roleIds).then(
      (list) => live && setCandidates(list.filter((c) => c.staffId !== target.staffId)),
      (error: unknown) => live && setCandidateError(errorMessage(error)),
    );
    return () => {
      live = false;
    };
    // Only a new entry into the mode asks; the staff list read is the one of that moment.
  }, [replaceRound]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      if (mode === 'duty') onClose();
      else setMode('duty');
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [mode, onClose]);

  // Listening one tick late: the press that opened the panel must not close it again.
  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (panel.current && !panel.current.contains(event.target as Node)) onClose();
    };
    const timer = window.setTimeout(() => document.addEventListener('mousedown', onPress), 0);
    return () => {
      window.clearTimeout(timer);
      document.removeEventListener('mousedown', onPress);
    };
  }, [onClose]);

  // Measured after each layout and pushed into the window; replaced only when it moved, so it settles.
  useLayoutEffect(() => {
    const element = panel.current;
    if (!element) return;
    const next = clampIntoWindow(
      target.x,
      target.y,
      { width: element.offsetWidth, height: element.offsetHeight },
      { width: window.innerWidth, height: window.innerHeight },
      MARGIN,
      toastBand(),
    );
    if (!position || position.left !== next.left || position.top !== next.top) setPosition(next);
  });

  const pick = (picked: CellDuty) => {
    if (picked?.kind !== 'rest' && wish?.kind === 'must_rest') {
      setPending(picked);
      setMode('confirmMustRest');
      return;
    }
    onPick(picked, false);
  };

  const openTime = () => {
    const start = timeInputsFor(duty, patternMap, store);
    setFromText(start.from);
    setToText(start.to);
    setTimeError(null);
    setMode('time');
  };

  const applyTime = () => {
    const read = readOwnTimes(fromText, toText, breakOf(duty, patternMap));
    if ('error' in read) setTimeError(read.error);
    else pick(read.duty);
  };

  const openReplace = () => {
    setChosen(null);
    setMode('replace');
    setReplaceRound((n) => n + 1);
  };

  const backToDuty = () => {
    setChosen(null);
    setMode('duty');
  };

  const heading = `${texts.format.person(target.staffName)}\u3000${day}`;
  const placed = position ?? { left: target.x, top: target.y };

  return (
    <div
      ref={panel}
      className={styles.popover}
      style={{ left: placed.left, top: placed.top }}
      role="dialog"
      aria-label={heading}
      data-mode={mode}
    >
      <div className={styles.header}>
        <span className={styles.heading}>{heading}</span>
        <button type="button" className={styles.close} aria-label={texts.popover.close} onClick={onClose}>
          ✕
        </button>
      </div>

      {mode === 'duty' && (
        <>
          <p className={styles.now}>
            {texts.popover.nowLabel} {currentDutyText(duty, patternMap)}
          </p>
          {patterns.map((p) => (
            <button key={p.id} type="button" className={styles.item} onClick={() => pick({ kind: 'pattern', patternId: p.id })}>
              <span>{p.name}</span>
              <span className={styles.span}>{patternSpan(p)}</span>
            </button>
          ))}
          <button type="button" className={styles.item} onClick={openTime}>
            {texts.popover.chooseTime}
          </button>
          <button type="button" className={styles.item} onClick={() => pick({ kind: 'rest' })}>
            {texts.popover.makeRest}
          </button>
          {duty?.kind === 'pattern' && (
            <>
              <hr className={styles.separator} />
              <button type="button" className={styles.item} onClick={openReplace}>
                {texts.popover.replacePerson}
              </button>
            </>
          )}
          <hr className={styles.separator} />
          {summary && <p className={styles.info}>{texts.popover.daySummary(summary[0], summary[1])}</p>}
          {wish?.kind === 'must_rest' && <p className={styles.warning}>{texts.popover.wishMust}</p>}
          {wish?.kind === 'prefer_rest' && <p className={styles.warning}>{texts.popover.wishPrefer}</p>}
          {wish?.kind === 'time' && (
            <p className={styles.info}>{texts.popover.wishTime(formatMinutes(wish.fromMin), formatMinutes(wish.toMin))}</p>
          )}
        </>
      )}

      {mode === 'time' && (
        <>
          <p className={styles.title}>{texts.popover.chooseTime}</p>
          {timeError && <p className={styles.warning}>{timeError}</p>}
          <div className={styles.times}>
            <input
              className={styles.timeInput}
              value={fromText}
              placeholder="9:00"
              aria-label={texts.conditions.patternStart}
              onChange={(e) => setFromText(e.target.value)}
              onKeyDown={(e) => e.key === 'Enter' && applyTime()}
            />
            <span>〜</span>
            <input
              className={styles.timeInput}
              value={toText}
              placeholder="18:00"
              aria-label={texts.conditions.patternEnd}
              onChange={(e) => setToText(e.target.value)}
              onKeyDown={(e) => e.key === 'Enter' && applyTime()}
            />
          </div>
          <p className={styles.info}>{texts.popover.chooseTimeHint}</p>
          <hr className={styles.separator} />
          <div className={styles.buttons}>
            <button type="button" className={styles.plain} onClick={backToDuty}>
              {texts.replace.cancel}
            </button>
            <button type="button" className={styles.primary} onClick={applyTime}>
              {texts.popover.chooseTimeApply}
            </button>
          </div>
        </>
      )}

      {mode === 'replace' && duty?.kind === 'pattern' && (
        <>
          <p className={styles.title}>{texts.replace.title(day, patternMap.get(duty.patternId)?.name ?? '')}</p>
          {candidateError && <p className={styles.warning}>{candidateError}</p>}
          {candidates?.length === 0 && <p className={styles.info}>{texts.replace.noneAtAll}</p>}
          {candidates && candidates.length > 0 && !candidates.some((c) => isSelectable(c, duty.patternId)) && (
            <p className={styles.warning}>{texts.replace.noneSelectable}</p>
          )}
          {candidates && candidates.length > 0 && (
            <div className={styles.candidates}>
              {candidates.map((c) => {
                const note = candidateNote(c, patternMap, duty.patternId);
                const name = staff.find((s) => s.id === c.staffId)?.name ?? '';
                const classes = [styles.candidate, chosen === c.staffId ? styles.chosen : undefined];
                return (
                  <button
                    key={c.staffId}
                    type="button"
                    className={classes.filter(Boolean).join(' ')}
                    disabled={!isSelectable(c, duty.patternId)}
                    aria-pressed={chosen === c.staffId}
                    onClick={() => setChosen(c.staffId)}
                  >
                    <span className={styles.candidateName}>{texts.format.person(name)}</span>
                    <span className={note.bad ? styles.badNote : styles.note}>{note.text}</span>
                  </button>
                );
              })}
            </div>
          )}
          <hr className={styles.separator} />
          <div className={styles.buttons}>
            <button type="button" className={styles.plain} onClick={backToDuty}>
              {texts.replace.cancel}
            </button>
            <button
              type="button"
              className={styles.primary}
              disabled={chosen === null}
              onClick={() => chosen !== null && onReplace(target.staffId, chosen, duty)}
            >
              {texts.replace.apply}
            </button>
          </div>
        </>
      )}

      {mode === 'confirmMustRest' && (
        <>
          <p className={`${styles.warning} ${styles.confirmWarning}`}>{texts.change.confirmMustRestTitle}</p>
          <p className={styles.info}>{texts.change.confirmMustRestBody}</p>
          <hr className={styles.separator} />
          <div className={styles.buttons}>
            <button type="button" className={styles.plain} onClick={backToDuty}>
              {texts.replace.cancel}
            </button>
            <button type="button" className={styles.primary} onClick={() => onPick(pending, true)}>
              {texts.change.confirmMustRestGo}
            </button>
          </div>
        </>
      )}
    </div>
  );
}
