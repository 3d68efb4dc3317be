// Numbers as people type them, and the bounds the core holds them to. Every number field of the
// screens reads its text through here, so "３" typed with the input method counts as 3 in each.

// The plain form of a typed number: the input method's full-width digits, signs, points and
// colons become their ASCII forms ("１．５" is "1.5", "９：００" is "9:00"), "。" is a point, and
// blanks anywhere are dropped.
export function plainNumberText(text: string): string {
  return text.normalize('NFKC').replace(/。/g, '.').replace(/\s/g, '');
}

// The number a text stands for; null when it is empty or no number.
export function looseNumber(text: string): number | null {
  const plain = plainNumberText(text);
  if (plain === '') return null;
  const value = Number(plain);
  return Number.isFinite(value) ? value : null;
}

// The whole number a text stands for; null when it is empty, no number or has a fraction.
export function looseWhole(text: string): number | null {
  const value = looseNumber(text);
  return value !== null && Number.isInteger(value) ? value : null;
}

// The largest count or yen amount the core takes: counts and amounts run from 0 to this.
export const largestWhole = 999_999_999;

// The latest minute a time field gives: "翌47:59".
export const latestMinute = 1440 + 47 * 60 + 59;

// A count or amount the core takes: a whole number from `min` to the largest one.
export const isWholeWithin = (value: number, min = 0, max = largestWhole) =>
  Number.isInteger(value) && value >= min && value <= max;
