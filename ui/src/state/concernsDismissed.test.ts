import { beforeEach, describe, expect, it } from 'vitest';
import type { Finding } from '../api/types';
import { installFakeBridge } from '../test/fakeBridge';
import { useRosterStore } from './rosterStore';

// Each day short of another pattern, so that each is a concern of its own.
const short = (date: string): Finding => ({ kind: 'short_staff', severity: 'warning', date, roleId: 1, patternId: Number(date.slice(-2)) });
const late: Finding = { kind: 'legal_minor_night', severity: 'error', staffId: 1, date: '2027-01-09' };
const noLegal = { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false };

beforeEach(() => {
  useRosterStore.setState(useRosterStore.getInitialState(), true);
});

// The manager put the concerns aside; an edit then leaves the counts as each row says.
describe('concerns put aside', () => {
  it.each<[string, Finding[], Finding[], boolean]>([
    ['stay aside when an edit settles one', [], [short('2027-01-04')], true],
    ['stay aside when an edit changes none', [short('2027-01-04'), short('2027-01-05')], [short('2027-01-04'), short('2027-01-05')], true],
    ['come back when an edit raises a new one', [short('2027-01-04'), short('2027-01-05'), short('2027-01-06')], [short('2027-01-04'), short('2027-01-05')], false],
    ['come back when an edit raises a labour-law finding', [short('2027-01-04'), short('2027-01-05'), late], [short('2027-01-04'), short('2027-01-05')], false],
  ])('%s', async (_case, after, before, dismissed) => {
    const legalAfter = after.filter((f) => f.kind.startsWith('legal_'));
    installFakeBridge({
      set_assignment: null,
      diagnose_current: after.filter((f) => !f.kind.startsWith('legal_')),
      legal_report: { ...noLegal, findings: legalAfter },
    });
    useRosterStore.setState({ concerns: before, legal: noLegal, dismissed: true });
    await useRosterStore.getState().changeDuty(2027, 1, 1, '2027-01-09', { kind: 'rest' });
    expect(useRosterStore.getState().dismissed).toBe(dismissed);
  });
});
