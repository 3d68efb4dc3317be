import { afterEach, describe, expect, it, vi } from 'vitest';
import { texts } from './texts';

afterEach(() => vi.restoreAllMocks());

describe('amounts in yen', () => {
  it('reads the Japanese way, with one formatter for all of them', () => {
    // The formatter is made for the first amount, and that one serves every later amount.
    expect(texts.format.yen(0)).toBe('0円');
    const made = vi.spyOn(Intl, 'NumberFormat');
    expect([980, 1234567].map(texts.format.yen)).toEqual(['980円', '1,234,567円']);
    expect(texts.format.yen(-5000)).toBe('-5,000円');
    expect(made).not.toHaveBeenCalled();
  });
});
