import { describe, expect, it } from 'vitest';
import { autoBackupLabel, lastPathElement, megabytes } from './backupFiles';
import { nightPair } from './SettingsScreen';

describe('backup file names', () => {
  it.each([
    ['2026-05-03_0905', '2026年5月3日 09:05'],
    ['2026-12-31_2359-before-restore-v14', '2026年12月31日 23:59（元に戻す直前）'],
    ['2026-12-31_2359-before-journal-2', '2026年12月31日 23:59（変更を取り込む直前）'],
    ['unknown', ''],
    ['2026-5-3_0905', ''],
  ])('%s is labelled %s', (madeAt, label) => {
    expect(autoBackupLabel(madeAt)).toBe(label);
  });

  it('takes the last element at either slash and gives sizes in megabytes', () => {
    expect(lastPathElement('/home/a/b.nmrbk')).toBe('b.nmrbk');
    expect(lastPathElement('C:\\x\\y.nmrbk')).toBe('y.nmrbk');
    expect(lastPathElement('/home/a/')).toBe('');
    expect(megabytes(1_572_864)).toBe('1.5 メガバイト');
  });
});

describe('night hours', () => {
  it.each([
    ['22:00', '5:00', [1320, 1740]],
    ['0:00', '5:00', [0, 300]],
    ['22:00', '22:00', [1320, 2760]],
    ['22:00', '翌5:00', [1320, 1740]],
    ['22時', '5:00', null],
  ])('%s to %s', (from, to, pair) => {
    expect(nightPair(from, to)).toEqual(pair);
  });
});
