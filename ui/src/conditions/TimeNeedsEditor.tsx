import type { Role, TimeNeed } from '../api/types';
import { QuarterHourSelect } from './QuarterHourSelect';
import styles from './TimeControls.module.css';
import { nextBand, withRoleCount } from './timeEdits';
import { plainNumberText } from '../lib/numbers';
import { texts } from '../lib/texts';

export interface TimeNeedsEditorProps {
  value: readonly TimeNeed[];
  onChange: (bands: TimeNeed[]) => void;
  roles: readonly Role[];
  // Names the fields for assistive technology when several editors share a screen.
  label?: string;
}

// The typed number as it stands: the core checks the bounds when the rules are saved.
const typed = (text: string) => (plainNumberText(text) === '' ? 0 : Number(plainNumberText(text)));

export function TimeNeedsEditor({ value, onChange, roles, label = '' }: TimeNeedsEditorProps) {
  const replace = (index: number, band: TimeNeed) => onChange(value.map((b, i) => (i === index ? band : b)));
  return (
    <div className={styles.bands}>
      {value.map((band, i) => {
        const name = `${label}${texts.format.things(i + 1)}目の時間帯`;
        const counted = band.roles ?? [];
        const shownRoles = roles.filter((r) => r.active || counted.some((c) => c.roleId === r.id));
        return (
          <div key={i} className={styles.band} role="group" aria-label={name}>
            <div className={styles.bandHead}>
              <QuarterHourSelect label={`${name}の始まり`} value={band.startMin} onChange={(startMin) => replace(i, { ...band, startMin })} />
              <span>〜</span>
              <QuarterHourSelect label={`${name}の終わり`} value={band.endMin} onChange={(endMin) => replace(i, { ...band, endMin })} />
              <label className={styles.total}>
                合計{' '}
                <input
                  type="number"
                  className={styles.number}
                  min={0}
                  max={300}
                  aria-label={`${name}の合計`}
                  value={band.total}
                  onChange={(e) => replace(i, { ...band, total: typed(e.target.value) })}
                />{' '}
                人以上
              </label>
              <button type="button" className={styles.link} onClick={() => onChange(value.filter((_, j) => j !== i))}>
                時間帯を削除
              </button>
            </div>
            {shownRoles.length > 0 && (
              <div className={styles.roleCounts}>
                <span className={styles.sub}>うち、役割の内訳</span>
                {shownRoles.map((role) => (
                  <label key={role.id} className={styles.roleCount}>
                    {role.name}
                    <input
                      type="number"
                      className={styles.number}
                      min={0}
                      max={300}
                      aria-label={`${name}の${role.name}`}
                      value={counted.find((c) => c.roleId === role.id)?.count ?? 0}
                      onChange={(e) => replace(i, withRoleCount(band, role.id, typed(e.target.value)))}
                    />
                    人
                  </label>
                ))}
              </div>
            )}
          </div>
        );
      })}
      <button type="button" className={styles.addBand} onClick={() => onChange([...value, nextBand(value)])}>
        ＋ 必要人数の時間帯を追加
      </button>
    </div>
  );
}
