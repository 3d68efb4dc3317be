import { useEffect, useState } from 'react';
import { getStore } from '../api/commands';
import { errorMessage } from '../lib/errorMessage';
import { texts } from '../lib/texts';
import styles from './StartView.module.css';

type Shown = { state: 'pending' } | { state: 'answered'; name: string } | { state: 'failed'; error: string };

// What the window shows until the application's screens take its place: the product and the
// store's name, asked through the bridge.
export function StartView() {
  const [shown, setShown] = useState<Shown>({ state: 'pending' });
  useEffect(() => {
    let live = true;
    getStore().then(
      (store) => live && setShown({ state: 'answered', name: store.name }),
      (error: unknown) => live && setShown({ state: 'failed', error: errorMessage(error) }),
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <div className={styles.shell}>
      <header className={styles.topbar}>
        <span className={styles.mark} aria-hidden="true">
          {texts.app.mark}
        </span>
        <span className={styles.name}>{texts.app.name}</span>
      </header>
      <main className={styles.main}>
        <section className={styles.card}>
          <h1 className={styles.title}>{texts.app.name}</h1>
          <p className={styles.lead}>小さなお店の、ひと月のシフト表づくり</p>
          <dl className={styles.facts}>
            <dt>お店</dt>
            <dd id="start-store" data-state={shown.state} className={shown.state === 'failed' ? styles.failed : undefined}>
              {shown.state === 'pending' && 'データを確認しています…'}
              {shown.state === 'answered' && (shown.name.trim() === '' ? '（名前はあとで）' : shown.name)}
              {shown.state === 'failed' && shown.error}
            </dd>
          </dl>
        </section>
      </main>
    </div>
  );
}
