import { openManual } from '../api/commands';
import { Button } from '../components/Button';
import { texts } from '../lib/texts';
import styles from './TroublePage.module.css';

export interface TroublePageProps {
  code: string;
  // Clears the trouble code: the user goes on with what was opened.
  onContinue: () => void;
  // Forces the settings and opens the settings tab.
  onSettings: () => void;
}

interface Shown {
  title: string;
  body: string;
  what: string;
  more?: string;
}

function shownFor(code: string): Shown {
  switch (code) {
    case 'store_unavailable':
      return { title: texts.trouble.storeTitle, body: texts.trouble.storeBody, what: texts.trouble.storeWhat };
    case 'too_new':
      return { title: texts.trouble.tooNewTitle, body: texts.trouble.tooNew, what: texts.trouble.tooNewWhat };
    case 'disk_full':
      return { title: texts.trouble.diskFullTitle, body: texts.trouble.diskFull, what: texts.trouble.diskFullWhat };
    case 'readonly':
      return {
        title: texts.trouble.title,
        body: texts.trouble.readonly,
        what: texts.trouble.whatToDo,
        more: texts.setupExit.readonlyBeforeSetup,
      };
    default:
      return { title: texts.trouble.title, body: texts.trouble.broken, what: texts.trouble.whatToDo };
  }
}

// What the window shows when the store's data could not be opened as it was: what happened,
// that nothing was lost, and the one or two ways on.
export function TroublePage({ code, onContinue, onSettings }: TroublePageProps) {
  const shown = shownFor(code);
  return (
    <main className={styles.page}>
      <section className={styles.panel} aria-labelledby="trouble-title">
        <h1 id="trouble-title" className={styles.title}>
          {shown.title}
        </h1>
        <p className={styles.body}>{shown.body}</p>
        <p className={styles.what}>{shown.what}</p>
        {shown.more && <p className={styles.what}>{shown.more}</p>}
        <div className={styles.buttons}>
          {code === 'store_unavailable' && (
            <Button look="primary" onClick={onContinue}>
              {texts.trouble.storeContinue}
            </Button>
          )}
          {/* Nothing is wrong with the data: it can be looked at while space is made. */}
          {code === 'disk_full' && (
            <Button look="primary" onClick={onContinue}>
              {texts.trouble.startFresh}
            </Button>
          )}
          {code === 'too_new' && (
            <Button look="primary"
              onClick={() => {
                openManual(null).catch(() => undefined);
              }}
            >
              {texts.trouble.tooNewManual}
            </Button>
          )}
          {code !== 'store_unavailable' && code !== 'too_new' && code !== 'disk_full' && (
            <>
              <Button look="primary" onClick={onSettings}>
                {texts.trouble.goSettings}
              </Button>
              <Button onClick={onContinue}>
                {texts.trouble.startFresh}
              </Button>
            </>
          )}
        </div>
      </section>
    </main>
  );
}
