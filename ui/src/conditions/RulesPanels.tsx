// The tabs of the rules editor past the opening hours. Each takes the working document (or its
// one list) and hands every edit back whole; the editor turns it into the draft.

import { useState } from 'react';
import type { Id, Pattern, PatternRule, Role, SchedulingRules, Staff, StaffPair, TimeRange } from '../api/types';
import { Button } from '../components/Button';
import { defaultBreakStart } from '../lib/dates';
import { texts } from '../lib/texts';
import { QuarterHourSelect } from './QuarterHourSelect';
import styles from './RulesEditor.module.css';
import {
  addPair,
  applyToDate,
  bandsForWeekday,
  copyToWorkdays,
  duplicateProfile,
  newProfile,
  restAfterCodes,
  withPatternRule,
  withWeekdayNeeds,
} from './rulesDraft';
import { rulesTexts as t } from './rulesTexts';
import { TimeNeedsEditor } from './TimeNeedsEditor';
import { copyBands, weekOrder } from './timeEdits';

const dayName = (weekday: number) => texts.format.weekdays[weekday];

export interface WeekdayNeedsPanelProps {
  rules: SchedulingRules;
  common: TimeRange[][];
  roles: readonly Role[];
  weekday: number;
  onWeekday: (weekday: number) => void;
  onEdit: (rules: SchedulingRules) => void;
}

export function WeekdayNeedsPanel({ rules, common, roles, weekday, onWeekday, onEdit }: WeekdayNeedsPanelProps) {
  const needs = rules.weekdayNeeds[weekday] ?? null;
  const liveProfiles = rules.profiles.filter((p) => !p.archived);
  return (
    <>
      <p className={styles.hint}>{t.needsHint}</p>
      <div className={styles.weekdays} role="group" aria-label="曜日">
        {weekOrder.map((d) => (
          <button
            key={d}
            type="button"
            aria-pressed={d === weekday}
            className={d === weekday ? `${styles.weekday} ${styles.weekdayOn}` : styles.weekday}
            onClick={() => onWeekday(d)}
          >
            {dayName(d)}
            {rules.weekdayNeeds[d] != null && t.needsSetMark}
          </button>
        ))}
      </div>
      <label className={styles.check}>
        <input
          type="checkbox"
          checked={needs !== null}
          onChange={(e) =>
            onEdit(withWeekdayNeeds(rules, weekday, e.target.checked ? bandsForWeekday(rules, common, weekday) : null))
          }
        />
        {dayName(weekday)}
        {t.needsTick}
      </label>
      {needs !== null ? (
        <>
          <TimeNeedsEditor
            value={needs}
            roles={roles}
            label={`${dayName(weekday)}曜 `}
            onChange={(bands) => onEdit(withWeekdayNeeds(rules, weekday, bands))}
          />
          <div className={styles.row}>
            <Button onClick={() => onEdit(copyToWorkdays(rules, weekday))}>{t.needsToWorkdays}</Button>
            <select
              aria-label={t.needsFromProfile}
              value=""
              onChange={(e) => {
                const profile = liveProfiles.find((p) => p.id === e.target.value);
                if (profile) onEdit(withWeekdayNeeds(rules, weekday, copyBands(profile.needs)));
              }}
            >
              <option value="">{t.needsFromProfile}</option>
              {liveProfiles.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name || t.profileUnnamed}
                </option>
              ))}
            </select>
          </div>
          <p className={styles.hint}>{t.needsSetHint}</p>
        </>
      ) : (
        <p className={styles.hint}>{t.needsUnsetHint}</p>
      )}
    </>
  );
}

export interface DateNeedsPanelProps {
  rules: SchedulingRules;
  roles: readonly Role[];
  date: string;
  onDate: (date: string) => void;
  onEdit: (rules: SchedulingRules) => void;
}

export function DateNeedsPanel({ rules, roles, date, onDate, onEdit }: DateNeedsPanelProps) {
  const [source, setSource] = useState('');
  const liveProfiles = rules.profiles.filter((p) => !p.archived);
  const setProfiles = (profiles: SchedulingRules['profiles']) => onEdit({ ...rules, profiles });
  const setDateNeeds = (dateNeeds: SchedulingRules['dateNeeds']) => onEdit({ ...rules, dateNeeds });
  const shownMonth = date.slice(0, 7);
  const shownDates = rules.dateNeeds.filter((entry) => date === '' || entry.date.startsWith(shownMonth));

  return (
    <>
      <p className={styles.hint}>{t.profilesHint}</p>
      <div className={styles.list}>
        {rules.profiles.map((profile, i) => {
          const replace = (next: typeof profile) => setProfiles(rules.profiles.map((p, j) => (j === i ? next : p)));
          return (
            <details key={profile.id} className={profile.archived ? `${styles.entry} ${styles.archived}` : styles.entry}>
              <summary className={styles.summary}>
                {profile.name || t.profileUnnamed}
                {profile.archived && t.profileArchivedMark}
              </summary>
              <div className={styles.entryBody}>
                <div className={styles.row}>
                  <label className={styles.field}>
                    {t.profileName}
                    <input
                      type="text"
                      className={styles.text}
                      maxLength={60}
                      value={profile.name}
                      onChange={(e) => replace({ ...profile, name: e.target.value })}
                    />
                  </label>
                  <Button onClick={() => setProfiles([...rules.profiles, duplicateProfile(profile)])}>{t.profileDuplicate}</Button>
                  <Button onClick={() => replace({ ...profile, archived: !profile.archived })}>
                    {profile.archived ? t.profileRestore : t.profileArchive}
                  </Button>
                </div>
                <TimeNeedsEditor
                  value={profile.needs}
                  roles={roles}
                  label={`${profile.name || t.profileUnnamed} `}
                  onChange={(needs) => replace({ ...profile, needs })}
                />
              </div>
            </details>
          );
        })}
      </div>
      <div className={styles.row}>
        <Button onClick={() => setProfiles([...rules.profiles, newProfile(rules.profiles)])}>{t.profileAdd}</Button>
      </div>

      <h3 className={styles.subTitle}>{t.dateSection}</h3>
      <div className={styles.row}>
        <input type="date" className={styles.text} aria-label={t.dateField} value={date} onChange={(e) => onDate(e.target.value)} />
        <select aria-label={t.dateSource} value={source} onChange={(e) => setSource(e.target.value)}>
          <option value="">{t.dateByHand}</option>
          {liveProfiles.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name || t.profileUnnamed}
            </option>
          ))}
        </select>
        <Button
          disabled={date === ''}
          onClick={() => setDateNeeds(applyToDate(rules.dateNeeds, date, liveProfiles.find((p) => p.id === source) ?? null))}
        >
          {t.dateApply}
        </Button>
      </div>
      <p className={styles.hint}>{t.dateOrderHint}</p>
      <div className={styles.list}>
        {shownDates.map((entry) => {
          const replaceNeeds = (needs: typeof entry.needs) =>
            setDateNeeds(rules.dateNeeds.map((d) => (d.date === entry.date ? { ...d, needs } : d)));
          return (
            <details key={entry.date} className={styles.entry} open={entry.date === date}>
              <summary className={styles.summary}>
                {entry.date}
                {'\u3000'}
                {entry.profileId != null ? (entry.profileName ?? '') : t.dateOwn}
              </summary>
              <div className={styles.entryBody}>
                <TimeNeedsEditor value={entry.needs ?? []} roles={roles} label={`${entry.date} `} onChange={replaceNeeds} />
                <div className={styles.row}>
                  <Button onClick={() => setDateNeeds(rules.dateNeeds.filter((d) => d.date !== entry.date))}>{t.dateRemove}</Button>
                </div>
              </div>
            </details>
          );
        })}
      </div>
    </>
  );
}

export interface PairsPanelProps {
  pairs: readonly StaffPair[];
  staff: readonly Staff[];
  onError: (text: string) => void;
  onEdit: (pairs: StaffPair[]) => void;
}

export function PairsPanel({ pairs, staff, onError, onEdit }: PairsPanelProps) {
  const [first, setFirst] = useState<Id | null>(null);
  const [second, setSecond] = useState<Id | null>(null);
  const [sameDay, setSameDay] = useState(false);
  const nameOf = (id: Id) => staff.find((s) => s.id === id)?.name ?? t.pairGoneStaff;
  const pick = (text: string) => (text === '' ? null : Number(text));

  const add = () => {
    if (first === null || second === null || first === second) return;
    const next = addPair(pairs, first, second, sameDay);
    if (next === null) {
      onError(t.pairDuplicate);
      return;
    }
    onEdit(next);
    setSecond(null);
  };

  return (
    <>
      <p className={styles.hint}>{t.pairsHint}</p>
      <div className={styles.row}>
        <select aria-label={t.pairFirst} value={first ?? ''} onChange={(e) => setFirst(pick(e.target.value))}>
          <option value="">{t.pairChoose}</option>
          {staff.map((s) => (
            <option key={s.id} value={s.id}>
              {s.name}
            </option>
          ))}
        </select>
        <span>{t.pairAnd}</span>
        <select aria-label={t.pairSecond} value={second ?? ''} onChange={(e) => setSecond(pick(e.target.value))}>
          <option value="">{t.pairChoose}</option>
          {staff
            .filter((s) => s.id !== first)
            .map((s) => (
              <option key={s.id} value={s.id}>
                {s.name}
              </option>
            ))}
        </select>
        <select aria-label={t.pairScope} value={sameDay ? 'day' : 'overlap'} onChange={(e) => setSameDay(e.target.value === 'day')}>
          <option value="overlap">{t.pairOverlap}</option>
          <option value="day">{t.pairSameDay}</option>
        </select>
        <Button disabled={first === null || second === null || first === second} onClick={add}>
          {t.pairAdd}
        </Button>
      </div>
      <ul className={styles.pairs}>
        {pairs.map((pair) => (
          <li key={`${pair.staffA}-${pair.staffB}`} className={styles.pair}>
            <span className={styles.pairNames}>
              {nameOf(pair.staffA)}
              {t.pairJoin}
              {nameOf(pair.staffB)}
            </span>
            <span className={styles.sub}>{pair.sameDay ? t.pairSameDay : t.pairOverlap}</span>
            <button
              type="button"
              className={styles.link}
              onClick={() => onEdit(pairs.filter((p) => p !== pair))}
              aria-label={`${nameOf(pair.staffA)}${t.pairJoin}${nameOf(pair.staffB)}を${t.pairRemove}`}
            >
              {t.pairRemove}
            </button>
          </li>
        ))}
      </ul>
      <p className={styles.hint}>{t.pairsFootHint}</p>
    </>
  );
}

export interface PatternRulesPanelProps {
  patterns: readonly Pattern[];
  rules: readonly PatternRule[];
  onEdit: (rules: PatternRule[]) => void;
}

export function PatternRulesPanel({ patterns, rules, onEdit }: PatternRulesPanelProps) {
  return (
    <>
      <p className={styles.hint}>{t.patternHint}</p>
      <div className={styles.list}>
        {patterns.map((pattern) => {
          const rule = rules.find((r) => r.patternId === pattern.id);
          const change = (c: Parameters<typeof withPatternRule>[2]) => onEdit(withPatternRule(rules, pattern.id, c));
          const start = rule?.breakStartMin ?? defaultBreakStart(pattern.startMin, pattern.endMin, pattern.breakMin);
          return (
            <div key={pattern.id} className={styles.patternBlock} role="group" aria-label={pattern.name}>
              <h3 className={styles.subTitle}>{pattern.name}</h3>
              <div className={styles.row}>
                {pattern.breakMin > 0 ? (
                  <span>
                    {t.breakStart}
                    <QuarterHourSelect
                      label={`${pattern.name}の休憩の開始`}
                      value={start}
                      min={pattern.startMin}
                      max={pattern.endMin - pattern.breakMin}
                      onChange={(breakStartMin) => change({ breakStartMin })}
                    />
                    {t.breakFrom}
                    {t.breakMinutes(pattern.breakMin)}
                    {rule?.breakStartMin == null && <span className={styles.sub}>{t.breakAuto}</span>}
                  </span>
                ) : (
                  <span>{t.breakNone}</span>
                )}
                <select
                  aria-label={`${pattern.name}の勤務後の休み`}
                  value={rule?.restAfter ?? 'none'}
                  onChange={(e) => change({ restAfter: e.target.value })}
                >
                  {restAfterCodes.map((code) => (
                    <option key={code} value={code}>
                      {t.restAfter[code]}
                    </option>
                  ))}
                </select>
              </div>
              {(rule?.breakStartMin != null || rule) && (
                <div className={styles.row}>
                  {rule?.breakStartMin != null && (
                    <button type="button" className={styles.link} onClick={() => change({ breakStartMin: null })}>
                      {t.breakReset}
                    </button>
                  )}
                  {rule && (
                    <button type="button" className={styles.link} onClick={() => onEdit(rules.filter((r) => r !== rule))}>
                      {t.ruleRemove}
                    </button>
                  )}
                </div>
              )}
            </div>
          );
        })}
      </div>
      <p className={styles.hint}>{t.patternExample}</p>
    </>
  );
}
