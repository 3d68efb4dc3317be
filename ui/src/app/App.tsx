import { Suspense, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { Toast } from '../components/Toast';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import { PinDialog } from '../records/PinDialog';
import { RosterGrid } from '../roster/RosterGrid';
import { RosterToolbar } from '../roster/RosterToolbar';
import { StatusBar } from '../roster/StatusBar';
import { RosterDialogs, type DialogName } from '../roster/dialogs/RosterDialogs';
import { useMonthStore } from '../state/monthStore';
import { useRecordsStore } from '../state/recordsStore';
import { concernCountOf, loadFailureOf, monthKey, useRosterStore, type Notice } from '../state/rosterStore';
import { onRoster, useStaffStore } from '../state/staffStore';
import { UpdateBanner } from '../update/UpdateBanner';
import { UpdateOverlay } from '../update/UpdateOverlay';
import { useStartupUpdate, type StartupUpdate } from '../update/useStartupUpdate';
import styles from './App.module.css';
import { StartupNotice } from './StartupNotice';
import { CompanyScreen, ConditionsScreen, readScreens, RecordsScreen, SettingsScreen, SetupWizard, StaffScreen } from './screens';
import { knownAtStart, takeStartRequests } from './startRequests';
import { StoreSwitcher } from './StoreSwitcher';
import { TabBar, type Tab } from './TabBar';
import { TroublePage } from './TroublePage';
import { usePlannedCost } from './usePlannedCost';

// The dialogs that keep the manager on the month he is working on: the store cannot change
// under them.
const holdingDialogs: readonly DialogName[] = ['wishes', 'make', 'carry', 'pin', 'concerns', 'save'];

const companyFailureText = '複数店舗の状態を確認できません。設定から控えを確認してください。';

// Why the company status could not be had. A page that cannot reach the program at all (opened
// without its address's token) says where to open it from: its data is not at fault.
function companyFailureOf(error: unknown): string {
  return errorMessage(error) === texts.err.outside ? texts.err.outside : companyFailureText;
}

export function noticeText(notice: Notice | null): string | null {
  if (notice === null) return null;
  if (notice === 'same') return texts.change.concernsSame;
  if (notice === 'undone') return texts.change.undone;
  const [direction, count] = notice.split(':');
  const n = Number(count);
  return direction === 'up' ? texts.change.concernsUp(n) : texts.change.concernsDown(n);
}

// The one component of the page: asks the core what to show at start, then shows the trouble
// page, the company screen, the setup wizard or the working shell with its tabs.
export function App() {
  // Answers already in when the root is first drawn (the page's entry waits a moment for them):
  // the first drawing shows the page they call for, not the waiting page.
  const [known] = useState(knownAtStart);
  const [company, setCompany] = useState<boolean | null>(known.company?.ok ? known.company.value.enabled : null);
  const [companyFailure, setCompanyFailure] = useState(known.company?.ok === false ? companyFailureOf(known.company.error) : '');
  const [trouble, setTrouble] = useState<string | null>(known.trouble?.ok ? known.trouble.value : null);
  const [troubleAnswered, setTroubleAnswered] = useState(known.trouble !== undefined);
  const [notice, setNotice] = useState<string | null>(known.notice?.ok ? known.notice.value : null);
  const [settingsForced, setSettingsForced] = useState(false);
  const [tab, setTab] = useState<Tab>('shift');
  const [dialogs, setDialogs] = useState<ReadonlySet<DialogName>>(new Set());
  const [setupFinished, setSetupFinished] = useState(false);
  // Runs on every page, installs on every page; only the working shell shows it.
  const update = useStartupUpdate();

  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const monthLoaded = useMonthStore((s) => s.loaded);
  const setupStep = useMonthStore((s) => s.store?.setupStep ?? null);

  // The month whose roster was last asked for. The roster load goes out before the company
  // status answers; an answer of "off" then changes nothing, and must not ask for it all again.
  const rosterAskedFor = useRef<string | null>(null);
  useEffect(() => {
    const sent = takeStartRequests();
    rosterAskedFor.current = sent.roster;
    sent.company.then(
      (status) => setCompany(status.enabled),
      (error: unknown) => setCompanyFailure(companyFailureOf(error)),
    );
    sent.trouble.then(
      (code) => {
        setTrouble(code);
        setTroubleAnswered(true);
      },
      () => setTroubleAnswered(true),
    );
    // A notice that cannot be had is one the manager does without.
    sent.notice.then(setNotice, () => undefined);
    // The other tabs' files are read once the first drawing is on the screen, for the manager's
    // first move to another tab.
    let timer: number | undefined;
    const frame = requestAnimationFrame(() => {
      timer = window.setTimeout(() => void readScreens(), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, []);

  useEffect(() => {
    // The company screen moves the shown month too (its store conditions share it), but keeps
    // every store's duties in its own state: one store's roster has nothing to show there.
    if (company === true) {
      rosterAskedFor.current = null;
      return;
    }
    const asked = `${year}-${month}`;
    if (rosterAskedFor.current === asked) return;
    rosterAskedFor.current = asked;
    useRosterStore
      .getState()
      .loadMonth(year, month)
      .catch(() => undefined);
  }, [year, month, company]);

  const openDialog = useCallback((name: DialogName) => setDialogs((open) => new Set(open).add(name)), []);
  const closeDialog = useCallback(
    (name: DialogName) =>
      setDialogs((open) => {
        const next = new Set(open);
        next.delete(name);
        return next;
      }),
    [],
  );
  const goSettings = useCallback(() => {
    setSettingsForced(true);
    setTab('settings');
  }, []);

  const troubleShown = tab === 'settings' ? null : trouble;
  // Start-up's notice floats over whichever page fills the window until it is closed; the page
  // keeps its place in the tree, so it lives on when the notice comes or goes.
  // A page whose screen's file is not in yet shows once it is.
  const withNotice = (page: ReactNode) => (
    <>
      <Suspense fallback={null}>{page}</Suspense>
      {notice !== null && <StartupNotice text={notice} onClose={() => setNotice(null)} />}
    </>
  );

  if (troubleShown === null && company === true) return withNotice(<CompanyScreen />);
  if (troubleShown === null && company === null && companyFailure === '') {
    return withNotice(<p className={styles.waiting}>データを確認しています…</p>);
  }
  if (companyFailure === texts.err.outside) {
    return (
      <div className={styles.failurePage}>
        <p className={styles.failure} role="alert">
          {companyFailure}
        </p>
      </div>
    );
  }
  if (troubleShown === null && companyFailure !== '') {
    return withNotice(
      <div className={styles.failurePage}>
        <p className={styles.failure}>{companyFailure}</p>
        <Suspense fallback={null}>
          <SettingsScreen />
        </Suspense>
      </div>,
    );
  }
  if (troubleShown !== null) {
    return withNotice(<TroublePage code={troubleShown} onContinue={() => setTrouble(null)} onSettings={goSettings} />);
  }
  if (monthLoaded && setupStep !== null && setupStep < 9 && troubleAnswered && !settingsForced && !setupFinished) {
    return withNotice(
      <SetupWizard
        onDone={(makeNow) => {
          // The wizard stored step 9; it goes at once rather than when the store has reloaded.
          setSetupFinished(true);
          void useMonthStore.getState().load();
          void useStaffStore.getState().load();
          if (makeNow) openDialog('make');
        }}
        onOpenSettings={goSettings}
      />,
    );
  }
  return withNotice(
    <Shell
      tab={tab}
      setTab={setTab}
      dialogs={dialogs}
      openDialog={openDialog}
      closeDialog={closeDialog}
      settingsForced={settingsForced}
      troubleAnswered={troubleAnswered}
      update={update}
    />,
  );
}

interface ShellProps {
  tab: Tab;
  setTab: (tab: Tab) => void;
  dialogs: ReadonlySet<DialogName>;
  openDialog: (name: DialogName) => void;
  closeDialog: (name: DialogName) => void;
  settingsForced: boolean;
  troubleAnswered: boolean;
  update: StartupUpdate;
}

function Shell({ tab, setTab, dialogs, openDialog, closeDialog, update }: ShellProps) {
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const monthLoaded = useMonthStore((s) => s.loaded);
  const store = useMonthStore((s) => s.store);
  const patterns = useMonthStore((s) => s.patterns);
  const monthError = useMonthStore((s) => s.error);
  const staff = useStaffStore((s) => s.staff);
  const staffLoaded = useStaffStore((s) => s.loaded);
  const staffError = useStaffStore((s) => s.error);
  const assignments = useRosterStore((s) => s.assignments);
  const rosterLoaded = useRosterStore((s) => s.loadedMonth === monthKey(year, month));
  const rosterUnread = useRosterStore((s) => loadFailureOf(s, year, month) !== null);
  const rosterIn = useRosterStore((s) => s.loadedMonth !== null);
  const concerns = useRosterStore((s) => s.concerns);
  const legal = useRosterStore((s) => s.legal);
  const dismissed = useRosterStore((s) => s.dismissed);
  const notice = useRosterStore((s) => s.notice);
  const unlockedUntil = useRecordsStore((s) => s.unlockedUntil);
  const canUndo = useRosterStore((s) => s.undoStack.length > 0);

  const hasRoster = assignments.size > 0;
  // The concerns still held are another month's while this month's duties could not be read.
  const concernCount = rosterUnread ? 0 : concernCountOf(concerns, legal);
  const shownConcernCount = dismissed ? 0 : concernCount;
  const costLocked = (store?.costLocked ?? false) && !(unlockedUntil > Date.now());
  const activeStaff = onRoster(staff);
  const error = staffError ?? monthError;
  const plannedCost = usePlannedCost({
    year,
    month,
    locked: costLocked,
    hasRoster,
    assignments,
    staff,
    patterns,
    store,
    tab,
  });
  const switcherDisabled = tab !== 'shift' || !monthLoaded || holdingDialogs.some((d) => dialogs.has(d));

  return (
    <div
      className={styles.shell}
      onScroll={(event) => {
        // The shell never scrolls as a whole, even when the engine scrolls a focused field in.
        event.currentTarget.scrollTo(0, 0);
      }}
      data-concerns={shownConcernCount}
      data-planned-cost={String(plannedCost)}
    >
      {update.installing && <UpdateOverlay />}
      <TabBar current={tab} onChange={setTab} />
      <StoreSwitcher disabled={switcherDisabled} away={tab !== 'shift'} />
      {error && (
        <p className={styles.errorLine} role="alert">
          {error}
        </p>
      )}
      <div className={styles.content}>
        {tab === 'shift' && (
          <>
            <RosterToolbar
              monthIn={rosterIn || rosterUnread}
              concerns={shownConcernCount}
              canUndo={canUndo}
              onOpenWishes={() => openDialog('wishes')}
              onMakeShift={() => openDialog('make')}
              onCarry={() => openDialog('carry')}
              onOpenConcerns={() => openDialog('concerns')}
              onUndo={() => {
                const roster = useRosterStore.getState();
                roster.undo(year, month).then(
                  (outcome) => roster.setNotice(outcome === 'ok' ? 'undone' : null),
                  () => undefined,
                );
              }}
              onOpenBackups={() => openDialog('backups')}
              onSavePrint={() => openDialog('save')}
            />
            {update.offered !== '' && !update.putAside && (
              <UpdateBanner version={update.offered} onOpen={() => setTab('settings')} onLater={update.putBannerAside} />
            )}
            {staffLoaded && monthLoaded && activeStaff.length === 0 && (
              <div className={styles.banner}>
                <span>{texts.banner.noStaff}</span>
                <button type="button" className={styles.bannerButton} onClick={() => setTab('staff')}>
                  スタッフを追加する
                </button>
              </div>
            )}
            {staffLoaded && monthLoaded && rosterLoaded && activeStaff.length > 0 && !hasRoster && (
              <div className={styles.banner}>
                <span>{texts.banner.notMadeYet(month)}</span>
                <button type="button" className={styles.bannerButton} onClick={() => openDialog('make')}>
                  {texts.banner.makeNow}
                </button>
              </div>
            )}
            <RosterGrid />
            <StatusBar
              hasRoster={hasRoster}
              cost={plannedCost}
              costLocked={costLocked}
              onCost={() => (costLocked ? openDialog('pin') : setTab('records'))}
            />
          </>
        )}
        {/* A tab whose screen's file is not in yet stays empty until it is, under the tabs. */}
        <Suspense fallback={null}>
          {tab === 'staff' && <StaffScreen />}
          {tab === 'conditions' && <ConditionsScreen />}
          {tab === 'records' && <RecordsScreen />}
          {tab === 'settings' && <SettingsScreen />}
        </Suspense>
      </div>
      <RosterDialogs dialogs={dialogs} openDialog={openDialog} closeDialog={closeDialog} />
      {dialogs.has('pin') && (
        <PinDialog
          onOk={() => {
            closeDialog('pin');
            setTab('records');
          }}
          onClose={() => closeDialog('pin')}
        />
      )}
      <Toast text={noticeText(notice)} onDone={() => useRosterStore.getState().setNotice(null)} />
    </div>
  );
}
