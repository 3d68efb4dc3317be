import { render, screen } from '@testing-library/react';
import type { ReactElement } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Staff } from '../api/types';
import { useMonthStore } from '../state/monthStore';
import { useRecordsStore } from '../state/recordsStore';
import { blankStaffInput, useStaffStore } from '../state/staffStore';
import { installFakeBridge } from '../test/fakeBridge';
import { CostDialog } from './CostDialog';
import { LegalReportDialog } from './LegalReportDialog';

const hana: Staff = { ...blankStaffInput, id: 7, name: '花子', sortOrder: 1 };
const gone: Staff = { ...blankStaffInput, id: 9, name: '鈴木', sortOrder: 2, status: 'retired' };
const zeros = { nightMin: 0, overtimeMin: 0, overtimeOverMin: 0, holidayMin: 0, nightExtra: 0, overtimeExtra: 0, overtimeOverExtra: 0, holidayExtra: 0, monthly: 0, commute: 0, allowance: 0 };
const line = (staffId: number) => ({ staffId, overtimeMin: 0, holidayWorkMin: 0, totalMin: 480, workMin: 480, days: 1, yearOvertimeMin: 0, overCount: 0 });

beforeEach(() => {
  useMonthStore.setState({ year: 2026, month: 5, patterns: [], coverage: [] });
  // The shown staff list hides retired people, as it does unless the staff screen asks.
  useStaffStore.setState({ staff: [hana], roles: [], includeRetired: false });
  useRecordsStore.setState({
    basis: 'actual',
    report: {
      records: [],
      cost: {
        basis: 'actual',
        staff: [
          { ...zeros, staffId: 7, days: 1, workMin: 480, base: 8000, total: 8000 },
          { ...zeros, staffId: 9, days: 1, workMin: 480, base: 9000, total: 9000 },
        ],
        total: 17000,
        ratesUnset: [],
        actualDays: 2,
      },
    },
    legal: { findings: [], month: [line(7), line(9)], avgDetail: [], flexSkipped: false, no36: false },
  });
});

describe('a report row of someone retired since', () => {
  it.each<[string, ReactElement]>([
    ['the cost', <CostDialog onClose={() => undefined} />],
    ['the labour-law totals', <LegalReportDialog onClose={() => undefined} />],
  ])('names its person in %s', async (_what, dialog) => {
    installFakeBridge({ list_staff: ({ includeRetired }) => (includeRetired ? [hana, gone] : [hana]) });
    render(dialog);
    expect(await screen.findByRole('cell', { name: '鈴木さん' })).toBeInTheDocument();
    expect(screen.getByRole('cell', { name: '花子さん' })).toBeInTheDocument();
    expect(screen.queryByRole('cell', { name: 'さん' })).not.toBeInTheDocument();
  });
});
