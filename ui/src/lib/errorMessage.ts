// One Japanese sentence for whatever a failure delivered: the core's error text (already one of
// its sentences), the dispatcher's English refusal of an unreadable argument, an exception of the
// page or the web engine, a bare status code. Never fails, keeps nothing.

import { texts } from './texts';

const codeTexts: Record<string, string> = {
  ok: '',
  not_ours: texts.backup.notOurs,
  too_new: texts.backup.tooNew,
};

// Hiragana, katakana (not the long-vowel mark) and the common kanji block.
const japanese = /[\u3041-\u3093\u30A1-\u30F6\u4E00-\u9FA0]/;

function textOf(value: unknown): string {
  if (value == null) return '';
  if (value instanceof Error) return value.message;
  if (typeof value === 'object' && 'message' in value && typeof value.message === 'string') return value.message;
  try {
    return String(value);
  } catch {
    return '';
  }
}

// Fragments of English error texts, in the order they are tested; the first that fits wins.
const rules: [test: (lower: string) => boolean, sentence: string][] = [
  // The page opened without its address's token, or with the token of an earlier run.
  [(t) => t.includes('not opened from the program') || t.includes('missing or wrong token'), texts.err.outside],
  [(t) => t.includes('disk') && t.includes('full'), texts.err.diskFull],
  [(t) => t.includes('permission') || t.includes('denied') || t.includes('read-only'), texts.err.noPermission],
  [(t) => t.includes('locked') || t.includes('busy'), texts.err.busy],
  [(t) => t.includes('malformed') || t.includes('corrupt') || t.includes('not a database'), texts.err.broken],
  [(t) => t.includes('no such file') || t.includes('notfound') || t.includes('not found'), texts.err.missing],
  [(t) => t.includes('poison'), texts.err.busy],
];

export function errorMessage(value: unknown): string {
  // String.prototype.trim removes every Unicode space (U+3000 included) and line breaks.
  const text = textOf(value).trim();
  if (text === '') return texts.err.unknown;
  if (Object.hasOwn(codeTexts, text)) return codeTexts[text] || texts.err.unknown;
  if (japanese.test(text)) return text;
  const lower = text.toLowerCase();
  for (const [test, sentence] of rules) {
    if (test(lower)) return sentence;
  }
  return texts.err.unknown;
}
