import { describe, expect, it } from 'vitest';
import { errorMessage } from './errorMessage';
import { texts } from './texts';

const { err } = texts;

describe('errorMessage', () => {
  it.each<[string, unknown, string]>([
    // Nothing to say: the general sentence.
    ['null', null, err.unknown],
    ['undefined', undefined, err.unknown],
    ['an empty text', '', err.unknown],
    ['blanks only, ideographic and line breaks too', ' \u3000\n\t', err.unknown],
    // Exact codes, trimmed first; "ok" has no text of its own.
    ['the code ok', 'ok', err.unknown],
    ['too_new with blanks', '  too_new \n', texts.backup.tooNew],
    ['not_ours', 'not_ours', texts.backup.notOurs],
    // Japanese passes through trimmed, whatever else it holds.
    ['a sentence of the core', ' その年月は開けません。「前の月」「次の月」で移動してください。 ', 'その年月は開けません。「前の月」「次の月」で移動してください。'],
    ['Japanese with a slash and English', '/tmp/x: 書き込めません (permission denied)', '/tmp/x: 書き込めません (permission denied)'],
    ['katakana only', 'エラー', 'エラー'],
    // Not Japanese by the rule: the long-vowel mark and full-width punctuation.
    ['the long-vowel mark only', 'ー', err.unknown],
    ['full-width punctuation and a lock', '「locked」', err.busy],
    // English fragments in their order.
    ['disk full in capitals', new Error('DISK IS FULL'), err.diskFull],
    ['disk without full', 'disk I/O error', err.unknown],
    ['permission', 'Permission denied (os error 13)', err.noPermission],
    ['read-only', 'attempt to write a read-only database', err.noPermission],
    ['permission before locked', 'permission problem: database is locked', err.noPermission],
    ['locked', 'database is locked', err.busy],
    ['busy', 'SQLITE_BUSY', err.busy],
    ['malformed', 'database disk image is malformed', err.broken],
    ['not a database', 'file is not a database', err.broken],
    ['corrupt', 'Corrupt header', err.broken],
    ['no such file', 'No such file or directory', err.missing],
    ['notfound', 'NotFound', err.missing],
    ['command not found', 'Command make_shiftx not found', err.missing],
    ['a poisoned lock', new Error('PoisonError { .. }'), err.busy],
    ['an unreadable argument', 'invalid args `year` for command `make_shift`: command make_shift missing required key year', err.unknown],
    ['a number', 404, err.unknown],
    ['an object with a message', { message: 'database is locked' }, err.busy],
    ['the bridge outside the program', new Error('list_staff: the page was not opened from the program'), err.outside],
    ["the browser face's refusal of a missing or stale token", 'refused: missing or wrong token', err.outside],
  ])('%s', (_, value, expected) => {
    expect(errorMessage(value)).toBe(expected);
  });

  it('never fails, whatever it gets', () => {
    const hostile = { toString: () => { throw new Error('no'); } };
    expect(errorMessage(hostile)).toBe(err.unknown);
    expect(errorMessage(Symbol('x'))).toBe(err.unknown);
  });
});
