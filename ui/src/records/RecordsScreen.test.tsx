import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Finding, Staff, WorkReport } from '../api/types';
import { useMonthStore } from '../state/monthStore';
import { useRecordsStore } from '../state/recordsStore';
import { blankStaffInput, useStaffStore } from '../state/staffStore';
import { installFakeBridge } from '../test/fakeBridge';
import { RecordsScreen } from './RecordsScreen';

const hana: Staff = { ...blankStaffInput, id: 7, name: '花子', sortOrder: 1 };

const report: WorkReport = {
  records: [
    { staffId: 7, date: '2026-05-01', day: 0, worked: true, startMin: 540, endMin: 1080, breakMin: 60, workMin: 480, nightMin: 0, isActual: false },
    { staffId: 7, date: '2026-05-03', day: 2, worked: true, startMin: 540, endMin: 1080, breakMin: 60, workMin: 480, nightMin: 0, isActual: false },
  ],
  cost: { basis: 'plan', staff: [], total: 0, ratesUnset: [], actualDays: 0 },
};
const noAgreement: Finding = { kind: 'legal_no_36', severity: 'check', staffId: 7 };

beforeEach(() => {
  useMonthStore.setState({
    year: 2026,
    month: 5,
    store: { name: '店', openWeekdays: 127, openFrom: null, openTo: null, costLocked: true, setupStep: 9, hasPin: true },
    calendar: [{ date: '2026-05-03', kind: 'closed', note: '' }],
    rules: null,
  });
  useStaffStore.setState({ staff: [hana, { ...hana, id: 8, name: '退職', status: 'retired' }] });
  useRecordsStore.setState({ basis: 'plan' });
});

afterEach(() => useRecordsStore.getState().lock());

describe('the records screen', () => {
  it('shows worked hours, closed days and rest days, and counts grouped labour-law findings', async () => {
    installFakeBridge({
      work_report: report,
      list_actual: [],
      legal_report: { findings: [noAgreement, noAgreement, noAgreement], month: [], avgDetail: [], flexSkipped: false, no36: true },
    });
    render(<RecordsScreen />);
    // The grid is drawn before the report's hours are in.
    const first = await screen.findByRole('button', { name: '花子 5月1日（金）' });
    await waitFor(() => expect(first).toHaveTextContent('8:00'));
    // A closed day is no button, even with a plan on it.
    expect(screen.queryByRole('button', { name: '花子 5月3日（日）' })).toBeNull();
    expect(screen.getByLabelText('花子 5月3日（日）')).toHaveTextContent('-');
    expect(screen.getByRole('button', { name: '花子 5月2日（土）' })).toHaveTextContent('休');
    expect(screen.queryByText('退職さん')).toBeNull();
    expect(await screen.findByRole('button', { name: '⚠ 働き方を確かめる 1' })).toBeInTheDocument();
  });

  it('asks for the PIN while the cost is locked, then opens the amounts at once for a while', async () => {
    installFakeBridge({ work_report: report, list_actual: [], legal_report: { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false }, check_pin: true });
    render(<RecordsScreen />);
    fireEvent.click(await screen.findByRole('button', { name: '🔒 人件費のめやすを見る' }));
    const pin = screen.getByRole('dialog', { name: '暗証番号を入力してください' });
    fireEvent.change(within(pin).getByLabelText('暗証番号'), { target: { value: '1234' } });
    fireEvent.click(within(pin).getByRole('button', { name: '開く' }));
    expect(await screen.findByRole('dialog', { name: '人件費のめやす' })).toBeInTheDocument();
    fireEvent.click(screen.getAllByRole('button', { name: '閉じる' })[0]!);
    fireEvent.click(screen.getByRole('button', { name: '人件費のめやすを見る' }));
    expect(screen.getByRole('dialog', { name: '人件費のめやす' })).toBeInTheDocument();

    // The open period ends: the dialog closes by itself and the next look asks again.
    fireEvent.click(screen.getAllByRole('button', { name: '閉じる' })[0]!);
    fireEvent.click(screen.getByRole('button', { name: '人件費のめやすを見る' }));
    act(() => useRecordsStore.getState().lock());
    expect(screen.queryByRole('dialog', { name: '人件費のめやす' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '🔒 人件費のめやすを見る' }));
    expect(screen.getByRole('dialog', { name: '暗証番号を入力してください' })).toBeInTheDocument();
  });
});
