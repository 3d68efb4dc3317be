import { useState } from 'react';
import { companyEnable } from '../api/commands';
import { Button } from '../components/Button';
import { Modal } from '../components/Modal';
import { errorMessage } from '../lib/errorMessage';
import { page } from '../lib/page';
import styles from './CompanyEnableCard.module.css';

// Turning company mode on: the stores' data is taken over into one company ledger and the page
// starts afresh on the company screen.
export function CompanyEnableCard() {
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const start = async () => {
    setBusy(true);
    setError('');
    try {
      await companyEnable();
      page.reload();
    } catch (failure) {
      setError(errorMessage(failure));
      setBusy(false);
    }
  };

  return (
    <section className={styles.card} aria-label="複数店舗・ヘルプをまとめて管理">
      <h2 className={styles.heading}>複数店舗・ヘルプをまとめて管理</h2>
      <p className={styles.text}>職員ごとの勤務先、同日の掛け持ち、店舗間のヘルプを１台のPCで管理できます。</p>
      <div>
        <Button onClick={() => setOpen(true)}>まとめて管理する</Button>
      </div>
      {open && (
        <Modal
          title="複数店舗の管理を開始"
          onClose={() => setOpen(false)}
          busy={busy}
          width={850}
          footer={
            <>
              <Button onClick={() => setOpen(false)} disabled={busy}>
                戻る
              </Button>
              <Button className={styles.go} onClick={() => void start()} disabled={busy}>
                {busy ? '控えを保存して取り込み中…' : 'データを引き継いで開始'}
              </Button>
            </>
          }
        >
          <div className={styles.dialog}>
            <h3 className={styles.dialogHeading}>今のデータを引き継いで始めます</h3>
            <p>
              登録済みの全店舗・職員・シフトをまとめます。同じ職員が別の店舗にも登録されている場合は、取り込み後に選んで統合してください。
            </p>
            <p>今までの勤務は「固定」で取り込みます。取り込み前の控えを保存し、これからの変更は全店舗共通の台帳に保存します。</p>
            <p>
              シフト作成・ヘルプ調整・印刷に加え、勤務実績と人件費もまとめて管理できます。入力済みの実績・金額・暗証番号の設定も引き継ぎます。
            </p>
            {error !== '' && (
              <p className={styles.error} role="alert">
                {error}
              </p>
            )}
          </div>
        </Modal>
      )}
    </section>
  );
}
