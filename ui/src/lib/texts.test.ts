import { afterEach, describe, expect, it, vi } from 'vitest';
import { texts } from './texts';

afterEach(() => vi.restoreAllMocks());

describe('amounts in yen', () => {
  it('reads whole amounts the Japanese way without making a number formatter', () => {
    const made = vi.spyOn(Intl, 'NumberFormat');
    expect([0, 980, 1000, 1234567, -5000, -999].map(texts.format.yen)).toEqual(['0円', '980円', '1,000円', '1,234,567円', '-5,000円', '-999円']);
    expect(made).not.toHaveBeenCalled();
  });

  it("reads every amount as the engine's Japanese number format does, and makes that formatter once", () => {
    const japanese = new Intl.NumberFormat('ja-JP');
    const amounts = [1, 12, 123, 1234, 12345, 123456, 99999999, Number.MAX_SAFE_INTEGER, -Number.MAX_SAFE_INTEGER, -1, -0, 0.5, 1234.5678, -2500.25, 2 ** 60];
    for (let i = 0; i < 200; i++) amounts.push(Math.round((Math.random() - 0.5) * 10 ** (1 + (i % 12))));
    const Engine = Intl.NumberFormat;
    const made = vi.spyOn(Intl, 'NumberFormat').mockImplementation(function made(...args) {
      return new Engine(...args);
    } as typeof Intl.NumberFormat);
    for (const amount of amounts) expect(texts.format.yen(amount), String(amount)).toBe(`${japanese.format(amount)}円`);
    expect(made.mock.calls.length).toBeLessThanOrEqual(1);
  });
});

describe('the counter of things', () => {
  it('says つ from one to nine and 個 otherwise, in every text that counts concerns', () => {
    const counted = [
      texts.make.doneConcerns,
      texts.save.concernsBefore,
      texts.concerns.title,
      texts.change.concernsUp,
      texts.change.concernsDown,
    ];
    const rows: [number, string][] = [
      [0, '0個'], // つ has no reading for none
      [1, '1つ'],
      [9, '9つ'],
      [10, '10個'],
      [12, '12個'],
      [100, '100個'],
    ];
    for (const [n, said] of rows) {
      for (const text of counted) {
        const line = text(n);
        expect(line, line).toContain(said);
        expect(line, line).not.toMatch(/\d{2,}つ/);
      }
    }
    expect(texts.make.doneConcerns(10)).toBe('気になるところが10個あります');
    expect(texts.concerns.title(10)).toBe('気になるところ（10個）');
  });
});
