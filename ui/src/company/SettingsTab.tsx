import type { Id, StoreView } from '../api/types';
import { Button } from '../components/Button';
import { texts } from '../lib/texts';
import { BackupCard } from '../settings/BackupCard';
import { Card } from '../settings/Card';
import { UpdateCard } from '../update/UpdateCard';
import { BranchSettingsCard } from './BranchSettingsCard';
import styles from './CompanyScreen.module.css';
import { StoreChoice } from './StoreChoice';

const t = texts.company;

export interface SettingsTabProps {
  stores: readonly StoreView[];
  storeId: Id;
  busy: boolean;
  onChooseStore: (id: Id) => void;
  onOpenManual: () => void;
  // The cost card's after-save action: the company snapshot read again.
  onSaved: () => Promise<void>;
  onCostDirty: (dirty: boolean) => void;
}

// Settings and backups of the whole company: the manual, the store whose cost settings are shown,
// the backups of the data and the updates.
export function SettingsTab({ stores, storeId, busy, onChooseStore, onOpenManual, onSaved, onCostDirty }: SettingsTabProps) {
  // The company screen moves storeId to a store that exists whenever the stores change, so only
  // a company without stores shows no cost card.
  const shown = stores.find((s) => s.id === storeId);
  return (
    <div className={styles.settings}>
      <section className={styles.section}>
        <h2 className={styles.heading}>{t.settingsTitle}</h2>
        <p className={styles.lead}>{t.settingsLead}</p>
      </section>
      <Card title={t.manualSection}>
        <div>
          <Button onClick={onOpenManual}>{t.manualButton}</Button>
        </div>
      </Card>
      <StoreChoice label={t.costStore} stores={stores} value={storeId} disabled={busy} onChoose={onChooseStore} />
      {shown && <BranchSettingsCard key={shown.id} store={shown} onSaved={onSaved} onDirty={onCostDirty} />}
      <BackupCard />
      <UpdateCard />
    </div>
  );
}
