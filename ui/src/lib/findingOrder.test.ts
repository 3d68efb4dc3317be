import { describe, expect, it } from 'vitest';
import type { Finding } from '../api/types';
import { groupFindings, orderFindings } from './findings';

const of = (kind: string): Finding => ({ kind, severity: 'warning', date: '2027-01-05', staffId: 1 });

describe('the place of a shortage among the findings', () => {
  // Each row puts a short day beside the kinds just above and below its rank, in the wrong order.
  it.each<[string, string[], string[]]>([
    ['after a pattern nobody can work', ['short_staff', 'no_candidate_pattern'], ['no_candidate_pattern', 'short_staff']],
    ['after a day with no candidate for a role', ['short_staff', 'no_candidate_day_role'], ['no_candidate_day_role', 'short_staff']],
    ['before a broken rule', ['hard_broken', 'short_staff'], ['short_staff', 'hard_broken']],
    ['before a duty on a closed day', ['closed_day_shift', 'short_staff'], ['short_staff', 'closed_day_shift']],
    ['beside a coverage shortage, in the order they came', ['coverage_short', 'short_staff'], ['coverage_short', 'short_staff']],
  ])('comes %s', (_place, kinds, expected) => {
    expect(orderFindings(groupFindings(kinds.map(of))).map((e) => e.f.kind)).toEqual(expected);
  });
});
