import { useEffect, useRef, useState } from 'react';
import { createStoreProfile, listStoreProfiles, switchStoreProfile } from '../api/commands';
import type { Id, Profiles } from '../api/types';
import { errorMessage } from '../lib/errorMessage';
import { page } from '../lib/page';
import { useMonthStore } from '../state/monthStore';
import { takeStartStores } from './startRequests';
import styles from './StoreSwitcher.module.css';

export interface StoreSwitcherProps {
  disabled: boolean;
  // Another tab is shown: the strip says where the store can be changed.
  away?: boolean;
}

const NAME_LIMIT = 80;

// A store is named in the setup's first step; until then its entry must still be something to read.
const shownName = (name: string) => (name.trim() === '' ? '（店舗名なし）' : name);

// Everything of the page belongs to the store that was open when it loaded: after a switch the
// whole page starts again.
const reloadPage = () => page.reload();

// The strip under the tab bar with which the manager picks the store the program works on, or
// adds one.
export function StoreSwitcher({ disabled, away = false }: StoreSwitcherProps) {
  const storeName = useMonthStore((s) => s.store?.name ?? null);
  // The list the page asked for at start, taken by the first strip only.
  const [atStart] = useState(takeStartStores);
  const [profiles, setProfiles] = useState<Profiles | null>(atStart?.known?.ok ? atStart.known.value : null);
  const [adding, setAdding] = useState(false);
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const readProfiles = async (early: Promise<Profiles> | null = null) => {
    const list = await (early ?? listStoreProfiles());
    if (mounted.current) setProfiles(list);
  };

  // What the list was last read for. The store's name arriving for the first time (and with it
  // the strip coming free, as the month ends loading) is the page's start, not a change of the
  // list: the read made on mounting already holds it, unless that read failed.
  const readFor = useRef<{ storeName: string | null; failed: boolean } | null>(null);

  useEffect(() => {
    const before = readFor.current;
    const firstName = before !== null && before.storeName === null && storeName !== null;
    if (firstName && !before.failed) {
      before.storeName = storeName;
      return;
    }
    const reading = { storeName, failed: false };
    readFor.current = reading;
    // The first read is the one sent at start, when there was one.
    readProfiles(before === null ? (atStart?.list ?? null) : null).catch((e: unknown) => {
      reading.failed = true;
      if (mounted.current) setError(errorMessage(e));
    });
  }, [storeName, disabled]);

  const switchTo = async (id: Id) => {
    setBusy(true);
    setError(null);
    try {
      await switchStoreProfile(id);
      reloadPage();
    } catch (e) {
      if (!mounted.current) return;
      setError(errorMessage(e));
      setBusy(false);
    }
  };

  const add = async () => {
    const trimmed = name.trim();
    if (trimmed === '' || busy) return;
    setBusy(true);
    setError(null);
    try {
      const id = await createStoreProfile(trimmed);
      if (!mounted.current) return;
      setAdding(false);
      setName('');
      await readProfiles();
      await switchTo(id);
    } catch (e) {
      if (!mounted.current) return;
      setError(errorMessage(e));
      setBusy(false);
    }
  };

  if (!profiles && error) {
    return (
      <div className={styles.strip}>
        <p className={styles.error} role="alert">
          {error}
        </p>
      </div>
    );
  }

  // Until the list is in, the strip holds its place with the store it knows of, out of sight and
  // its controls resting: what comes below it is laid out once, where it stays, and the list's
  // names, which set the choice's width, move nothing beside it when they come.
  const shown = profiles ?? { activeId: 0, stores: storeName === null ? [] : [{ id: 0, name: storeName }] };
  const resting = disabled || busy || profiles === null;

  return (
    <div className={styles.strip}>
      <div className={profiles === null ? `${styles.row} ${styles.unseen}` : styles.row}>
        <label className={styles.label}>
          管理する店舗{' '}
          <select
            aria-label="管理する店舗"
            className={styles.select}
            value={shown.activeId}
            disabled={resting}
            onChange={(event) => {
              const id = Number(event.target.value);
              if (id !== shown.activeId) void switchTo(id);
            }}
          >
            {shown.stores.map((p) => (
              <option key={p.id} value={p.id}>
                {shownName(p.id === shown.activeId && storeName !== null ? storeName : p.name)}
              </option>
            ))}
          </select>
        </label>
        <button type="button" className={styles.button} disabled={resting} onClick={() => setAdding(true)}>
          ＋ 店舗を追加
        </button>
        {away && <span className={styles.hint}>シフト表で店舗を切り替えられます</span>}
        <span className={styles.hint}>スタッフ・条件・シフト・控えは店舗ごとに保存されます</span>
      </div>
      {error && (
        <p className={styles.error} role="alert">
          {error}
        </p>
      )}
      {adding && (
        <div className={styles.backdrop}>
          <div className={styles.dialog} role="dialog" aria-modal="true" aria-label="管理する店舗を追加">
            <h2 className={styles.heading}>管理する店舗を追加</h2>
            <p className={styles.lead}>新しい店舗は、スタッフや条件の設定から始めます。</p>
            <label className={styles.label}>
              店舗名{' '}
              <input
                autoFocus
                aria-label="追加する店舗名"
                className={styles.input}
                maxLength={NAME_LIMIT}
                value={name}
                onChange={(event) => setName(event.target.value)}
                onKeyDown={(event) => {
                  if (event.key === 'Enter' && !event.nativeEvent.isComposing) void add();
                }}
              />
            </label>
            {error && (
              <p className={styles.error} role="alert">
                {error}
              </p>
            )}
            <div className={styles.footer}>
              <button
                type="button"
                className={`${styles.button} ${styles.primary}`}
                disabled={busy || name.trim() === ''}
                onClick={() => void add()}
              >
                {busy ? '用意しています…' : '追加してこの店舗を開く'}
              </button>
              <button type="button" className={styles.button} disabled={busy} onClick={() => setAdding(false)}>
                やめる
              </button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
