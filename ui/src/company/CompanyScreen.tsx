import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { setCommandRoute } from '../api/bridge';
import { openManual } from '../api/commands';
import type { Id, Snapshot } from '../api/types';
import { Brand } from '../app/TabBar';
import { Button } from '../components/Button';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { BackupCard } from '../settings/BackupCard';
import { useMonthStore } from '../state/monthStore';
import { AddStoreDialog } from './AddStoreDialog';
import { CompanyLink } from './companyLink';
import styles from './CompanyScreen.module.css';
import { ConditionsTab } from './ConditionsTab';
import { IssuesTab } from './IssuesTab';
import { MonthLock } from './MonthLock';
import { MonthOverview } from './MonthOverview';
import { CompanyPrintDialog } from './output/CompanyPrintDialog';
import { JinjerCsvDialog } from './output/JinjerCsvDialog';
import { PeopleList } from './people/PeopleList';
import { HelpRulesPanel } from './planning/HelpRulesPanel';
import { PlanningPolicyPanel } from './planning/PlanningPolicyPanel';
import { CompanyRecords } from './records/CompanyRecords';
import type { RunOp } from './runOp';
import {
  companyTabs,
  fixedSelection,
  monthRefusal,
  noPanelFlags,
  steppedMonth,
  tabRefusal,
  type CompanyTab,
  type PanelFlags,
} from './screenRules';
import { SettingsTab } from './SettingsTab';
import { StoreChips } from './StoreChips';

const t = texts.company;

// A company operation that asks first.
interface Confirmation {
  title: string;
  body: string;
  op: string;
  payload: unknown;
}

type OpenDialog =
  | { kind: 'confirm'; confirm: Confirmation }
  | { kind: 'addStore' }
  | { kind: 'print' }
  | { kind: 'jinjer' };

// The core's refusals of an operation made on a snapshot older than the stored document all ask
// for the screen to be read again: the button beside them does it here, on the month and tab in
// view, where the browser's own reload would start the page over.
const asksToReadAgain = (sentence: string) => sentence.includes('画面を読み直して');

const undoTabs: readonly CompanyTab[] = ['stores', 'people', 'issues', 'records'];
const makeTabs: readonly CompanyTab[] = ['stores', 'people', 'issues'];
const chipTabs: readonly CompanyTab[] = ['stores', 'people', 'issues', 'records'];

// The whole window in company mode: one month of every store, with the tabs for duties, people,
// store conditions, planning, records, issues and settings. It holds the month's snapshot and the
// document revision, and while it is shown it serves the store-level commands of the conditions
// and settings cards from the company document.
export function CompanyScreen() {
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const draft = useMonthStore((s) => s.schedulingDraft !== null);
  const [link] = useState(() => new CompanyLink());
  const [tab, setTab] = useState<CompanyTab>('stores');
  const [snapshot, setSnapshot] = useState<Snapshot | null>(null);
  const [selected, setSelected] = useState<Id[]>([]);
  const [configStoreId, setConfigStoreId] = useState<Id>(1);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  // Reported by the help, planning, records and cost panels once they are on the screen.
  const [flags, setFlags] = useState<PanelFlags>(noPanelFlags);
  const reportFlag = useCallback((key: keyof PanelFlags, on: boolean) => {
    setFlags((before) => (before[key] === on ? before : { ...before, [key]: on }));
  }, []);
  const [dialog, setDialog] = useState<OpenDialog | null>(null);
  // Each tab opens at its top, its heading in sight, not where the tab before was scrolled to.
  const body = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    if (body.current) body.current.scrollTop = 0;
  }, [tab]);
  // Loads and operations may overlap (a reload on a tab switch while the first one runs): busy
  // lasts until the last of them ends.
  const running = useRef(0);

  const begin = useCallback(() => {
    running.current += 1;
    setBusy(true);
  }, []);
  const end = useCallback(() => {
    running.current -= 1;
    if (running.current === 0) setBusy(false);
  }, []);

  // Installed before any child's effect runs, so the conditions tab's first loads already pass it.
  useLayoutEffect(() => {
    setCommandRoute(link.route(configStoreId, year, month));
    return () => setCommandRoute(null);
  }, [link, configStoreId, year, month]);

  const show = useCallback((answer: Snapshot | null) => {
    if (!answer) return;
    setSnapshot(answer);
    setSelected((before) => fixedSelection(before, answer.stores));
    // The store being configured stays one that exists, so the cards shown and the store their
    // commands reach are the same.
    setConfigStoreId((before) =>
      answer.stores.some((s) => s.id === before) ? before : (answer.stores[0]?.id ?? before),
    );
  }, []);

  const loadSnapshot = useCallback(async () => {
    begin();
    setError('');
    try {
      show(await link.load(year, month));
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      end();
    }
  }, [link, year, month, show, begin, end]);

  useEffect(() => {
    void loadSnapshot();
  }, [loadSnapshot]);

  const runOp: RunOp = useCallback(
    async (op, payload) => {
      begin();
      setError('');
      setNotice('');
      try {
        const answer = await link.run(op, year, month, payload);
        show(answer);
        if (answer?.notice) setNotice(answer.notice);
      } catch (failure) {
        setError(errorMessage(failure));
        throw failure;
      } finally {
        end();
      }
    },
    [link, year, month, show, begin, end],
  );

  const chooseTab = (key: CompanyTab) => {
    if (busy) return;
    const refusal = tabRefusal(flags, draft, tab, key);
    if (refusal) {
      setError(refusal);
      return;
    }
    setTab(key);
    void loadSnapshot();
  };

  const stepMonth = (step: -1 | 1) => {
    if (busy) return;
    const refusal = monthRefusal(flags, draft);
    if (refusal) {
      setError(refusal);
      return;
    }
    const next = steppedMonth(year, month, step);
    // The snapshot follows the month through loadSnapshot's effect.
    if (next) useMonthStore.setState(next);
  };

  const openHelp = () => {
    openManual('company').catch((failure: unknown) => setError(errorMessage(failure)));
  };

  const confirm = (confirmation: Confirmation) => setDialog({ kind: 'confirm', confirm: confirmation });

  const header = (withTabs: ReactNode) => (
    <header className={styles.bar}>
      <Brand />
      <small className={styles.badge}>{t.badge}</small>
      {withTabs}
    </header>
  );

  if (!snapshot) {
    return (
      <div className={styles.page}>
        {header(null)}
        <main className={styles.first}>
          {error === '' ? (
            <p className={styles.waiting}>{t.loading}</p>
          ) : (
            <>
              <p className={styles.error} role="alert">
                {error}
              </p>
              <div>
                <Button look="primary" disabled={busy} onClick={() => void loadSnapshot()}>
                  {t.reload}
                </Button>
              </div>
              <BackupCard />
            </>
          )}
        </main>
      </div>
    );
  }

  const history = snapshot.history[0];
  const nothingSelected = selected.length === 0;
  const issueCount = snapshot.issues.length;
  const tabLabel = (key: CompanyTab) =>
    key === 'issues' && issueCount > 0 ? `${t.tabs.issues} ${issueCount}` : t.tabs[key];

  return (
    <div className={styles.page}>
      {header(
        <>
          <nav className={styles.tabs} aria-label="画面">
            {companyTabs.map((key) => (
              <button
                key={key}
                type="button"
                className={key === tab ? `${styles.tab} ${styles.current}` : styles.tab}
                aria-current={key === tab ? 'page' : undefined}
                disabled={busy}
                onClick={() => chooseTab(key)}
              >
                {tabLabel(key)}
              </button>
            ))}
          </nav>
          <button type="button" className={styles.help} aria-label={t.helpLabel} title={t.helpTip} onClick={openHelp}>
            {t.help}
          </button>
        </>,
      )}

      <div className={styles.toolbar}>
        <button
          type="button"
          className={styles.step}
          aria-label={t.prevMonthLabel}
          disabled={busy}
          onClick={() => stepMonth(-1)}
        >
          {t.prevMonth}
        </button>
        <span className={styles.month}>{t.yearMonth(year, month)}</span>
        <button
          type="button"
          className={styles.step}
          aria-label={t.nextMonthLabel}
          disabled={busy}
          onClick={() => stepMonth(1)}
        >
          {t.nextMonth}
        </button>
        <span className={styles.gap} />
        {undoTabs.includes(tab) && (
          <Button
            disabled={busy || !history}
            onClick={() =>
              history &&
              confirm({ title: t.undoTitle, body: t.undoBody(history.label), op: 'undo', payload: { id: history.id } })
            }
          >
            {t.undo}
          </Button>
        )}
        {makeTabs.includes(tab) && (
          <>
            <Button
              disabled={busy || nothingSelected}
              onClick={() => confirm({ title: t.carryTitle, body: t.carryBody, op: 'carry', payload: { storeIds: selected } })}
            >
              {t.carry}
            </Button>
            <Button disabled={busy || nothingSelected} onClick={() => setDialog({ kind: 'jinjer' })}>
              {t.jinjer}
            </Button>
            <Button disabled={busy || nothingSelected} onClick={() => setDialog({ kind: 'print' })}>
              {t.print}
            </Button>
            <Button
              look="primary"
              disabled={busy || nothingSelected}
              onClick={() =>
                confirm({ title: t.generateTitle, body: t.generateBody, op: 'generate', payload: { storeIds: selected } })
              }
            >
              {busy ? t.working : t.generate}
            </Button>
          </>
        )}
      </div>

      <main ref={body} className={styles.body}>
        {error !== '' && (
          <p className={styles.error} role="alert">
            {error}
            {asksToReadAgain(error) && (
              <>
                {' '}
                <Button disabled={busy} onClick={() => void loadSnapshot()}>
                  {t.readAgain}
                </Button>
              </>
            )}
          </p>
        )}
        {notice !== '' && (
          <p className={styles.notice} role="status">
            {notice}
          </p>
        )}
        {chipTabs.includes(tab) && (
          <StoreChips
            label={tab === 'records' ? t.chipsLabelRecords : t.chipsLabel}
            stores={snapshot.stores}
            selected={selected}
            disabled={busy}
            onChange={setSelected}
            onAddStore={() => setDialog({ kind: 'addStore' })}
          />
        )}
        {(tab === 'stores' || tab === 'people') && (
          <>
            <MonthOverview
              snapshot={snapshot}
              year={year}
              month={month}
              selected={selected}
              view={tab}
              runOp={runOp}
              busy={busy}
            />
            <MonthLock selected={selected} busy={busy} runOp={runOp} />
          </>
        )}
        {tab === 'staff' && <PeopleList snapshot={snapshot} runOp={runOp} busy={busy} />}
        {tab === 'help' && (
          <HelpRulesPanel snapshot={snapshot} run={runOp} onDirty={(on) => reportFlag('helpUnsaved', on)} />
        )}
        {tab === 'planning' && (
          <PlanningPolicyPanel snapshot={snapshot} run={runOp} onDirty={(on) => reportFlag('planningUnsaved', on)} />
        )}
        {tab === 'records' && (
          <CompanyRecords
            snapshot={snapshot}
            year={year}
            month={month}
            selected={selected}
            runOp={runOp}
            busy={busy}
            onEditing={(on) => reportFlag('recordsEditorOpen', on)}
          />
        )}
        {tab === 'conditions' && (
          <ConditionsTab
            stores={snapshot.stores}
            storeId={configStoreId}
            busy={busy}
            onChooseStore={(id) => {
              if (useMonthStore.getState().schedulingDraft !== null) setError(t.storeSwitchDraft);
              else setConfigStoreId(id);
            }}
            onAddStore={() => setDialog({ kind: 'addStore' })}
          />
        )}
        {tab === 'issues' && <IssuesTab snapshot={snapshot} selected={selected} />}
        {tab === 'settings' && (
          <SettingsTab
            stores={snapshot.stores}
            storeId={configStoreId}
            busy={busy}
            onChooseStore={(id) => {
              if (flags.costUnsaved) setError(t.costStoreSwitch);
              else setConfigStoreId(id);
            }}
            onOpenManual={openHelp}
            onSaved={loadSnapshot}
            onCostDirty={(on) => reportFlag('costUnsaved', on)}
          />
        )}
      </main>

      <footer className={styles.foot} role="status">
        {footText(busy, flags)}
        {t.footTail}
      </footer>

      {dialog?.kind === 'confirm' && (
        <ConfirmDialog
          title={dialog.confirm.title}
          body={dialog.confirm.body}
          cancelLabel={t.confirmBack}
          okLabel={busy ? t.confirmRunning : t.confirmRun}
          busy={busy}
          onCancel={() => setDialog(null)}
          onOk={() => {
            // A failure stays on the screen as its error; the dialog goes either way.
            runOp(dialog.confirm.op, dialog.confirm.payload)
              .catch(() => undefined)
              .finally(() => setDialog(null));
          }}
        />
      )}
      {dialog?.kind === 'print' && (
        <CompanyPrintDialog snapshot={snapshot} year={year} month={month} storeIds={selected} onClose={() => setDialog(null)} />
      )}
      {dialog?.kind === 'jinjer' && (
        <JinjerCsvDialog snapshot={snapshot} year={year} month={month} onClose={() => setDialog(null)} />
      )}
      {dialog?.kind === 'addStore' && (
        <AddStoreDialog stores={snapshot.stores} busy={busy} runOp={runOp} onClose={() => setDialog(null)} />
      )}
    </div>
  );
}

function footText(busy: boolean, flags: PanelFlags): string {
  if (busy) return t.footBusy;
  if (flags.helpUnsaved) return t.footHelp;
  if (flags.planningUnsaved) return t.footPlanning;
  if (flags.costUnsaved) return t.footCost;
  return t.footSaved;
}
