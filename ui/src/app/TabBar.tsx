import { texts } from '../lib/texts';
import styles from './TabBar.module.css';

export const tabs = ['shift', 'staff', 'conditions', 'records', 'settings'] as const;
export type Tab = (typeof tabs)[number];

export interface TabBarProps {
  current: Tab;
  onChange: (tab: Tab) => void;
}

// The product's mark and name as the top bar shows them, on every page that has one.
export function Brand() {
  return (
    <>
      <span className={styles.mark} aria-hidden="true">
        {texts.app.mark}
      </span>
      <span className={styles.name}>{texts.app.name}</span>
    </>
  );
}

export function TabBar({ current, onChange }: TabBarProps) {
  return (
    <header className={styles.bar}>
      <Brand />
      <nav className={styles.tabs} role="tablist">
        {tabs.map((tab) => (
          <button
            key={tab}
            type="button"
            role="tab"
            aria-selected={tab === current}
            className={tab === current ? `${styles.tab} ${styles.active}` : styles.tab}
            onClick={() => onChange(tab)}
          >
            {texts.nav[tab]}
          </button>
        ))}
      </nav>
    </header>
  );
}
