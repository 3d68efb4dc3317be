import { afterEach, describe, expect, it, vi } from 'vitest';
import { texts } from './texts';

afterEach(() => vi.restoreAllMocks());

describe('amounts in yen', () => {
  it('reads the Japanese way, with one formatter for all of them', () => {
    const made = vi.spyOn(Intl, 'NumberFormat');
    expect([0, 980, 1234567].map(texts.format.yen)).toEqual(['0円', '980円', '1,234,567円']);
    expect(texts.format.yen(-5000)).toBe('-5,000円');
    expect(made.mock.calls.length).toBeLessThanOrEqual(1);
  });
});
