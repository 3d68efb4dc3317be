import { use, type ComponentType, type ReactElement } from 'react';
import { errorMessage } from '../lib/errorMessage';
import styles from './App.module.css';

// The screens other than the month's roster come in files of their own. The page's start then
// reads and runs only what the roster needs; the other tabs are read once the roster is on the
// screen (`readScreens`), and a screen asked for before its file is in waits for it under a
// Suspense.

interface Screen<P> {
  (props: P): ReactElement;
  // Reads the screen's file; settles once it is in (never fails: a screen whose file could not
  // be read says so in its place). Asked again, it answers the same reading.
  read(): Promise<ComponentType<P>>;
}

export function screenIn<P extends object>(load: () => Promise<ComponentType<P>>): Screen<P> {
  let reading: Promise<ComponentType<P>> | null = null;
  let loaded: ComponentType<P> | null = null;
  const read = () =>
    (reading ??= load().then(
      (component) => (loaded = component),
      // The files come from the program itself: one that could not be read will not be read
      // on a second asking either, and the screen's place says why it is empty.
      (failure: unknown) =>
        function Unread() {
          return (
            <p className={styles.failure} role="alert">
              {errorMessage(failure)}
            </p>
          );
        },
    ));
  // Drawn at once when its file is in, so that a screen read beforehand never shows the
  // Suspense's stand-in, not even for a frame.
  function DeferredScreen(props: P) {
    const Component = loaded ?? use(read());
    return <Component {...props} />;
  }
  return Object.assign(DeferredScreen, { read });
}

export const CompanyScreen = screenIn(() => import('../company/CompanyScreen').then((m) => m.CompanyScreen));
export const ConditionsScreen = screenIn(() => import('../conditions/ConditionsScreen').then((m) => m.ConditionsScreen));
export const RecordsScreen = screenIn(() => import('../records/RecordsScreen').then((m) => m.RecordsScreen));
export const SettingsScreen = screenIn(() => import('../settings/SettingsScreen').then((m) => m.SettingsScreen));
export const SetupWizard = screenIn(() => import('../setup/SetupWizard').then((m) => m.SetupWizard));
export const StaffScreen = screenIn(() => import('../staff/StaffScreen').then((m) => m.StaffScreen));

// Reads the other tabs' files, for the manager's first move to another tab. The company screen
// and the set-up wizard are no tabs: they are read when a page asks for them (the company screen
// before the first drawing, in company mode).
export function readScreens(): Promise<unknown> {
  return Promise.allSettled([ConditionsScreen, RecordsScreen, SettingsScreen, StaffScreen].map((screen) => screen.read()));
}
