import { useEffect, useRef, useState, type ReactNode } from 'react';
import { deletePattern, getNeeds, patternInUse, savePattern, saveNeeds, setSetupStep } from '../api/commands';
import type { Id, NeedCell, Store } from '../api/types';
import { Button } from '../components/Button';
import { useOneAtATime } from '../components/useOneAtATime';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { formatMinutes, parseTime } from '../lib/dates';
import { errorMessage } from '../lib/errorMessage';
import { isWholeWithin } from '../lib/numbers';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { blankStaffInput, onRoster, useStaffStore } from '../state/staffStore';
import { StaffForm } from '../staff/StaffForm';
import { usePayVisible } from '../staff/StaffScreen';
import { WeekdayPicker } from '../staff/WeekdayPicker';
import { PatternTableHead } from '../conditions/PatternsCard';
import { PatternRow } from './PatternRow';
import styles from './SetupWizard.module.css';

export const SETUP_STEPS = 4;
const READY = 5;
const DONE = 9;
const defaultFrom = 660;
const defaultTo = 1380;
const newPattern = { id: null, name: texts.conditions.patternNewName, startMin: 540, endMin: 1020, breakMin: 45 };

export interface SetupWizardProps {
  // `makeNow`: the manager asked to make the first roster at once.
  onDone: (makeNow: boolean) => void;
  onOpenSettings: () => void;
}

// The cells of "normal" days with the first pattern's counts replaced by what was typed; a role
// set to 0 loses its cell.
export function needCellsAfterSetup(
  stored: readonly NeedCell[],
  typed: ReadonlyMap<Id, number>,
  roleIds: readonly Id[],
  firstPattern: Id,
): NeedCell[] {
  const kept = stored.filter((cell) => !(cell.patternId === firstPattern && typed.has(cell.roleId)));
  const added = roleIds.flatMap((roleId) => {
    const count = typed.get(roleId) ?? 0;
    return count > 0 ? [{ roleId, patternId: firstPattern, count }] : [];
  });
  return [...kept, ...added];
}

// The opening hours typed in the first step, or the sentence that refuses them.
export function openingHours(from: string, to: string): { openFrom: number | null; openTo: number | null } | string {
  const openFrom = from.trim() === '' ? null : parseTime(from);
  const openTo = to.trim() === '' ? null : parseTime(to);
  if ((from.trim() !== '' && openFrom === null) || (to.trim() !== '' && openTo === null)) return texts.check.timeShape;
  if (openFrom !== null && openTo !== null && openTo <= openFrom) return texts.check.endBeforeStart;
  return { openFrom, openTo };
}

const stepOf = (store: Store | null) => (store && store.setupStep >= 1 && store.setupStep <= READY ? store.setupStep : 1);

// The first-run guide: the store, its usual shifts, the people needed on a normal day and the
// staff, each step saved as it is left so that a restart comes back to it.
export function SetupWizard({ onDone, onOpenSettings }: SetupWizardProps) {
  const store = useMonthStore((s) => s.store);
  const patterns = useMonthStore((s) => s.patterns);
  const month = useMonthStore((s) => s.month);
  const staff = useStaffStore((s) => s.staff);
  const roles = useStaffStore((s) => s.roles);
  const payVisible = usePayVisible();

  const [step, setStep] = useState(() => stepOf(store));
  const [name, setName] = useState(store?.name ?? '');
  const [openMask, setOpenMask] = useState(store?.openWeekdays ?? 127);
  const [from, setFrom] = useState(formatMinutes(store?.openFrom ?? defaultFrom));
  const [to, setTo] = useState(formatMinutes(store?.openTo ?? defaultTo));
  const [needs, setNeeds] = useState<ReadonlyMap<Id, number>>(new Map());
  const [error, setError] = useState<string | null>(null);
  const [staffFormOpen, setStaffFormOpen] = useState(false);
  const [pendingDelete, setPendingDelete] = useState<{ id: Id; body: string } | null>(null);
  const [moving, setMoving] = useState(false);
  const prefilled = useRef(false);

  useEffect(() => {
    if (!store) return;
    setName(store.name);
    setOpenMask(store.openWeekdays);
    setFrom(formatMinutes(store.openFrom ?? defaultFrom));
    setTo(formatMinutes(store.openTo ?? defaultTo));
    if (store.setupStep >= 1 && store.setupStep <= READY) setStep(store.setupStep);
  }, [store]);

  useEffect(() => {
    const first = patterns[0];
    if (!first || prefilled.current) return;
    prefilled.current = true;
    getNeeds('normal')
      .catch(() => [] as NeedCell[])
      .then((cells) => {
        const stored = new Map(cells.filter((c) => c.patternId === first.id).map((c) => [c.roleId, c.count]));
        // What the manager typed meanwhile wins.
        setNeeds((typed) => new Map([...stored, ...typed]));
      });
  }, [patterns]);

  const move = async (target: number) => {
    setError(null);
    const forward = target > step;
    setMoving(true);
    try {
      if (forward && step === 1 && store) {
        const hours = openingHours(from, to);
        if (typeof hours === 'string') {
          setError(hours);
          return;
        }
        await useMonthStore.getState().saveStoreInfo({ ...store, name: name.trim(), openWeekdays: openMask, ...hours });
      }
      const first = patterns[0];
      if (forward && step === 3 && first) {
        // A count the core would refuse is named here, with its role, before anything is sent.
        const wrong = useStaffStore.getState().roles.find((r) => needs.has(r.id) && !isWholeWithin(needs.get(r.id) ?? 0));
        if (wrong) {
          setError(texts.check.wholeWithin(texts.setup.s3Count(wrong.name)));
          return;
        }
        const stored = await getNeeds('normal');
        const roleIds = useStaffStore.getState().roles.map((r) => r.id);
        await saveNeeds('normal', needCellsAfterSetup(stored, needs, roleIds, first.id));
      }
      await setSetupStep(target);
      setStep(target);
      await useMonthStore.getState().load();
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setMoving(false);
    }
  };

  const finish = async (makeNow: boolean) => {
    try {
      await setSetupStep(DONE);
    } catch {
      // The ready step stays; pressing again tries again.
      return;
    }
    onDone(makeNow);
  };

  const addPattern = useOneAtATime(async () => {
    try {
      await savePattern(newPattern);
      await useMonthStore.getState().reloadPatterns();
    } catch {
      // Nothing new appears; the list stays as it was.
    }
  });

  const askDelete = async (id: Id, patternName: string) => {
    setError(null);
    if (patterns.length <= 1) {
      setError(texts.setupExit.patternLastKeep);
      return;
    }
    const uses = await patternInUse(id).catch(() => 0);
    setPendingDelete({ id, body: texts.check.deletePattern(patternName.trim() || texts.conditions.patternNewName, uses) });
  };

  const confirmDelete = async (id: Id) => {
    setPendingDelete(null);
    try {
      await deletePattern(id);
      await useMonthStore.getState().reloadPatterns();
    } catch (e) {
      setError(errorMessage(e));
    }
  };

  const s = texts.setup;
  const activeStaff = onRoster(staff);
  const activeRoles = roles.filter((r) => r.active);
  const roleName = new Map(roles.map((r) => [r.id, r.name]));

  let body: ReactNode;
  if (step === 1) {
    body = (
      <>
        <Lead title={s.s1Lead} sub={s.s1Sub} />
        <Field label={s.storeName}>
          <input
            type="text"
            className={styles.storeName}
            aria-label={s.storeName}
            placeholder={s.storeNamePlaceholder}
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
        </Field>
        <Field label={s.closedWeekdays}>
          <WeekdayPicker compact label={s.closedWeekdays} mask={~openMask & 127} onChange={(closed) => setOpenMask(~closed & 127)} />
          <p className={styles.hint}>{s.closedHint}</p>
        </Field>
        <Field label={s.openHours}>
          <span className={styles.inline}>
            <input type="text" className={styles.time} aria-label={`${s.openHours}（から）`} value={from} onChange={(e) => setFrom(e.target.value)} />
            〜
            <input type="text" className={styles.time} aria-label={`${s.openHours}（まで）`} value={to} onChange={(e) => setTo(e.target.value)} />
          </span>
        </Field>
      </>
    );
  } else if (step === 2) {
    const c = texts.conditions;
    body = (
      <>
        <Lead title={s.s2Lead} sub={s.s2Sub} />
        <table className={styles.patterns}>
          <PatternTableHead />
          <tbody>
            {patterns.map((p) => (
              <PatternRow
                key={p.id}
                pattern={p}
                onSave={async (pattern) => {
                  await savePattern(pattern);
                  await useMonthStore.getState().reloadPatterns();
                }}
                onDelete={() => void askDelete(p.id, p.name)}
              />
            ))}
          </tbody>
        </table>
        <button type="button" className={styles.dashed} disabled={addPattern.busy} onClick={() => addPattern.run()}>
          {c.patternAdd}
        </button>
        <p className={styles.hint}>{s.s2Foot}</p>
      </>
    );
  } else if (step === 3) {
    body = (
      <>
        <Lead title={s.s3Lead} sub={s.s3Sub} />
        {patterns.length === 0 ? (
          <div className={styles.missing}>
            <p>{s.needPatternFirst}</p>
            <Button onClick={() => void move(2)}>{texts.setupExit.backToPatterns}</Button>
          </div>
        ) : (
          <>
            <div className={styles.needs}>
              {activeRoles.map((role) => (
                <label key={role.id} className={styles.needRow}>
                  <span className={styles.roleName}>{role.name}</span>
                  <input
                    type="number"
                    min={0}
                    className={styles.count}
                    placeholder="0"
                    value={needs.has(role.id) ? String(needs.get(role.id)) : ''}
                    onChange={(e) => {
                      const value = Number(e.target.value);
                      setNeeds((old) => new Map(old).set(role.id, Number.isFinite(value) ? value : 0));
                    }}
                  />
                  <span>{s.s3Unit}</span>
                </label>
              ))}
            </div>
            <p className={styles.hint}>{texts.conditions.needHint}</p>
          </>
        )}
      </>
    );
  } else if (step === 4) {
    body = (
      <>
        <Lead title={s.s4Lead} sub={s.s4Sub} />
        <ul className={styles.staffList}>
          {activeStaff.length === 0 ? (
            <li className={styles.nobody}>{s.s4Empty}</li>
          ) : (
            activeStaff.map((p) => (
              <li key={p.id}>
                {texts.format.person(p.name)}
                <span className={styles.roles}>
                  {p.roleIds
                    .map((id) => roleName.get(id))
                    .filter((n) => n !== undefined)
                    .join('・')}
                </span>
              </li>
            ))
          )}
        </ul>
        <button type="button" className={styles.dashed} onClick={() => setStaffFormOpen(true)}>
          {`＋ ${s.s4Add}`}
        </button>
      </>
    );
  } else {
    body = (
      <div className={styles.ready}>
        <h2 className={styles.readyTitle}>{s.readyTitle}</h2>
        <p>{s.readyBody(month)}</p>
        <p className={styles.readyDid}>{s.readyDid(store?.name ?? '', patterns.length, activeStaff.length)}</p>
      </div>
    );
  }

  return (
    <div className={styles.wizard}>
      <header className={styles.head}>
        <h1 className={styles.title}>{s.title}</h1>
        {step <= SETUP_STEPS && <span className={styles.counter}>{s.step(step, SETUP_STEPS)}</span>}
      </header>
      <main className={styles.body}>
        <div className={styles.content}>
          {body}
          {step <= SETUP_STEPS && (
            <>
              <p className={styles.anytime}>{s.anytime}</p>
              {error && (
                <p className={styles.error} role="alert">
                  {error}
                </p>
              )}
              <button type="button" className={styles.link} onClick={onOpenSettings}>
                {texts.setupExit.openSettings}
              </button>
            </>
          )}
        </div>
      </main>
      <footer className={styles.foot}>
        {step <= SETUP_STEPS ? (
          <>
            {step >= 2 && (
              <Button onClick={() => void move(step - 1)} disabled={moving}>
                {s.back}
              </Button>
            )}
            <span className={styles.spacer} />
            <button type="button" className={styles.link} onClick={() => void move(step + 1)} disabled={moving}>
              {s.skip}
            </button>
            <Button look="primary" onClick={() => void move(step + 1)} disabled={moving}>
              {s.next}
            </Button>
          </>
        ) : (
          <>
            <span className={styles.spacer} />
            <button type="button" className={styles.link} onClick={() => void finish(false)}>
              {s.readyLater}
            </button>
            <Button look="primary" onClick={() => void finish(true)}>
              {s.readyGo(month)}
            </Button>
          </>
        )}
      </footer>
      {staffFormOpen && (
        <StaffForm
          initial={{ ...blankStaffInput, roleIds: [] }}
          roles={roles}
          payVisible={payVisible}
          onSave={async (record) => {
            const staffStore = useStaffStore.getState();
            await staffStore.save(record);
            await staffStore.load();
            setStaffFormOpen(false);
          }}
          onClose={() => setStaffFormOpen(false)}
          onAddRole={(roleName) => useStaffStore.getState().addRole(roleName)}
        />
      )}
      {pendingDelete && (
        <ConfirmDialog
          body={pendingDelete.body}
          okLabel={texts.confirm.delete}
          danger
          onCancel={() => setPendingDelete(null)}
          onOk={() => void confirmDelete(pendingDelete.id)}
        />
      )}
    </div>
  );
}

function Lead({ title, sub }: { title: string; sub: string }) {
  return (
    <div className={styles.lead}>
      <h2 className={styles.leadTitle}>{title}</h2>
      <p className={styles.leadSub}>{sub}</p>
    </div>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className={styles.field}>
      <span className={styles.fieldLabel}>{label}</span>
      <div>{children}</div>
    </div>
  );
}
