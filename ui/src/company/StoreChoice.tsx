import { useId } from 'react';
import type { Id, StoreView } from '../api/types';
import styles from './CompanyScreen.module.css';

export interface StoreChoiceProps {
  label: string;
  // Off where the card around it already says the label as its title: the select keeps it as its name.
  showLabel?: boolean;
  stores: readonly StoreView[];
  value: Id;
  disabled: boolean;
  onChoose: (id: Id) => void;
}

// One of the stores, by name: the store whose conditions or cost settings are shown.
export function StoreChoice({ label, showLabel = true, stores, value, disabled, onChoose }: StoreChoiceProps) {
  const id = useId();
  return (
    <div className={styles.choice}>
      {showLabel && <label htmlFor={id}>{label}</label>}
      <select id={id} aria-label={showLabel ? undefined : label} value={value} disabled={disabled} onChange={(event) => onChoose(Number(event.target.value))}>
        {stores.map((store) => (
          <option key={store.id} value={store.id}>
            {store.name}
          </option>
        ))}
      </select>
    </div>
  );
}
