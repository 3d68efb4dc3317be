import type { Id, StoreView } from '../api/types';
import { texts } from '../lib/texts';
import styles from './CompanyScreen.module.css';

export interface StoreChipsProps {
  label: string;
  stores: readonly StoreView[];
  selected: readonly Id[];
  disabled: boolean;
  onChange: (selected: Id[]) => void;
  onAddStore: () => void;
}

// Which stores the month tables show and the toolbar works on; a ticked store joins at the end.
export function StoreChips({ label, stores, selected, disabled, onChange, onAddStore }: StoreChipsProps) {
  return (
    <div className={styles.chips} role="group" aria-label={label}>
      <span className={styles.chipsLabel}>{label}</span>
      {stores.map((store) => {
        const on = selected.includes(store.id);
        return (
          <label key={store.id} className={on ? `${styles.chip} ${styles.chipOn}` : styles.chip}>
            <input
              type="checkbox"
              checked={on}
              disabled={disabled}
              onChange={() => onChange(on ? selected.filter((id) => id !== store.id) : [...selected, store.id])}
            />
            {store.name}
          </label>
        );
      })}
      <button type="button" className={styles.chipAdd} disabled={disabled} onClick={onAddStore}>
        {texts.company.addStoreChip}
      </button>
    </div>
  );
}
