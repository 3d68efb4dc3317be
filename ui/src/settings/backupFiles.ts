// How the backup card names files: the last element of a path, the date of an automatic copy
// and its size.

import { texts } from '../lib/texts';

export function lastPathElement(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] ?? '';
}

// "2026-05-03_0905…" → "2026年5月3日 09:05", with a mark for the copy made before a restore and
// for the one made before start-up folded in a journal; '' for a name of any other shape.
export function autoBackupLabel(madeAt: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})_(\d{2})(\d{2})/.exec(madeAt);
  if (!match) return '';
  const [, y, m, d, hh, mm] = match;
  const label = `${Number(y)}年${Number(m)}月${Number(d)}日 ${hh}:${mm}`;
  if (madeAt.includes('before-restore')) return `${label}（${texts.backup.beforeRestore}）`;
  if (madeAt.includes('before-journal')) return `${label}（${texts.backup.beforeJournal}）`;
  return label;
}

export function megabytes(bytes: number): string {
  return texts.backup.sizeUnit((bytes / 1024 / 1024).toFixed(1));
}
