import { useEffect, useState } from 'react';
import type { Id, StoreView } from '../api/types';
import { Button } from '../components/Button';
import { ConditionsScreen } from '../conditions/ConditionsScreen';
import conditionsLook from '../conditions/ConditionsScreen.module.css';
import { texts } from '../lib/texts';
import { Card } from '../settings/Card';
import { useMonthStore } from '../state/monthStore';
import { useStaffStore } from '../state/staffStore';
import styles from './CompanyScreen.module.css';
import { StoreChoice } from './StoreChoice';

const t = texts.company;

export interface ConditionsTabProps {
  stores: readonly StoreView[];
  storeId: Id;
  busy: boolean;
  onChooseStore: (id: Id) => void;
  onAddStore: () => void;
}

// The single-store conditions screen, working on one store of the company document: its commands
// pass the company screen's re-route hook, so the screen itself is the one of a single store.
export function ConditionsTab({ stores, storeId, busy, onChooseStore, onAddStore }: ConditionsTabProps) {
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const [ready, setReady] = useState(false);

  useEffect(() => {
    let left = false;
    setReady(false);
    useMonthStore.setState({ loaded: false, store: null, schedulingDraft: null });
    void Promise.all([useMonthStore.getState().load(), useStaffStore.getState().load()]).then(() => {
      if (!left) setReady(true);
    });
    return () => {
      left = true;
    };
  }, [storeId, year, month]);

  const choice = (
    <Card title={t.configStoreCard}>
      <div className={styles.row}>
        <StoreChoice label={t.configStoreCard} showLabel={false} stores={stores} value={storeId} disabled={busy} onChoose={onChooseStore} />
        <Button disabled={busy} onClick={onAddStore}>
          {t.copyStore}
        </Button>
      </div>
    </Card>
  );
  // The choice heads the conditions' own column, as wide as their cards and scrolled with them.
  return (
    <div className={styles.conditionsTab}>
      {ready ? (
        <ConditionsScreen key={storeId} head={choice} />
      ) : (
        <div className={conditionsLook.page}>
          <div className={conditionsLook.column}>
            {choice}
            <p className={styles.waiting}>{t.conditionsLoading}</p>
          </div>
        </div>
      )}
    </div>
  );
}
