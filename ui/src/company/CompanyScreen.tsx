import { Brand } from '../app/TabBar';
import styles from './CompanyScreen.module.css';

// The multi-store screen takes the whole window in company mode. This version cannot plan
// several stores yet; it says so instead of showing one store's screens over a company's data.
export function CompanyScreen() {
  return (
    <div className={styles.page}>
      <header className={styles.bar}>
        <Brand />
      </header>
      <main className={styles.main}>
        <section className={styles.panel}>
          <h1 className={styles.title}>複数店舗の管理</h1>
          <p>この版では、複数店舗の管理はまだ使えません。データはそのまま保存されています。</p>
        </section>
      </main>
    </div>
  );
}
