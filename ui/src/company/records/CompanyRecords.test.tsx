import { act, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CommandArgs } from '../../api/commands';
import type { Snapshot } from '../../api/types';
import { texts } from '../../lib/texts';
import { useMonthStore } from '../../state/monthStore';
import { fails, installFakeBridge, type FakeOptions } from '../../test/fakeBridge';
import { CompanyScreen } from '../CompanyScreen';
import { costReport, recordsSnapshot, workReport } from './testReport';

const r = texts.companyRecords;
const a = texts.companyActual;
const c = texts.companyCost;
const t = texts.company;

type Sent = { op: string; year: number; month: number; payload: Record<string, unknown>; revision: number | null };
type Answer = (sent: Sent) => unknown;

// The company screen on its records tab, the core answered by operation; every changing
// operation raises the revision.
async function openRecords(
  answers: Partial<Record<string, Answer>> = {},
  locked: number[] = [],
  options: FakeOptions = {},
  waitForGrid = true,
  // Only two people: the cost tests need no full grid behind their dialogs.
  few = false,
) {
  let snapshot: Snapshot = recordsSnapshot(4, locked);
  if (few) snapshot = { ...snapshot, people: snapshot.people.slice(0, 2) };
  const fake = installFakeBridge(
    {
      company_command: ((args: CommandArgs<'company_command'>) => {
        const sent = args as Sent;
        const own = answers[sent.op];
        if (own) return own(sent) as never;
        if (sent.op === 'snapshot') return snapshot as never;
        if (sent.op === 'work_report') return workReport({ basis: sent.payload.basis as 'plan' }) as never;
        if (sent.op === 'cost_report') return costReport() as never;
        snapshot = { ...snapshot, revision: snapshot.revision + 1 };
        return snapshot as never;
      }) as never,
    },
    'window',
    options,
  );
  const sent = () => fake.argsOf('company_command') as unknown as Sent[];
  const ops = (op: string) => sent().filter((s) => s.op === op);
  render(<CompanyScreen />);
  fireEvent.click(await screen.findByRole('button', { name: t.tabs.records }));
  if (waitForGrid) await screen.findByLabelText(r.cellLabel('青木', '2027-01-04', r.allStores));
  return { fake, sent, ops };
}

// By label, not by role: a month of cells makes role queries slow.
const cellOf = (name: string, date: string, where: string = r.allStores) =>
  screen.getByLabelText(r.cellLabel(name, date, where), { selector: 'button' });
const rowHeads = () => [...document.querySelectorAll('tbody th')].map((th) => th.textContent);

// A month of cells is a large page for the test document: role queries skip working out what
// is hidden (nothing here hides by style), and input goes by plain events.
beforeAll(() => configure({ defaultHidden: true }));
afterAll(() => configure({ defaultHidden: false }));

beforeEach(() => {
  useMonthStore.setState(useMonthStore.getInitialState(), true);
  useMonthStore.setState({ year: 2027, month: 1 });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the records grid', () => {
  it('draws recorded days as recorded work, a recorded absence as no work, and totals a two-store day once', async () => {
    await openRecords();
    expect(cellOf('青木', '2027-01-05')).toHaveTextContent(`本店10:00–15:00${r.breakMin(0)}駅前店16:00–20:00${r.breakMin(0)}${r.recorded}`);
    expect(cellOf('佐藤', '2027-01-06')).toHaveTextContent(r.noWork);
    expect(cellOf('青木', '2027-01-06')).toHaveTextContent(r.add);
    const aoki = cellOf('青木', '2027-01-04').closest('tr')!;
    expect(within(aoki).getAllByRole('cell').at(-1)).toHaveTextContent('16時間' + r.days(2));
    expect(screen.getByText(/実績入力済み：2日分/)).toBeInTheDocument();
    // Retired without rows: not listed; retired with rows: listed.
    expect(rowHeads()).toEqual(['青木本店', '佐藤駅前店', '退職者本店', '応援本店']);

    fireEvent.click(screen.getByText(r.basisPlan, { selector: 'button' }));
    await waitFor(() => expect(cellOf('佐藤', '2027-01-06')).toHaveTextContent(r.add));
    expect(cellOf('青木', '2027-01-05')).not.toHaveTextContent(r.recorded);
  });

  it('lists a helper under the store he was planned at in the store view', async () => {
    await openRecords();
    fireEvent.click(screen.getByText(r.viewStores, { selector: 'button' }));
    expect(rowHeads()).toEqual(['本店', '青木', '退職者', '応援', '駅前店', '青木', '佐藤', '応援']);
    expect(cellOf('青木', '2027-01-05', '駅前店')).toHaveTextContent(`16:00–20:00${r.breakMin(0)}`);
    expect(cellOf('青木', '2027-01-05', '駅前店')).not.toHaveTextContent('本店');
    fireEvent.change(screen.getByLabelText(r.filterLabel), { target: { value: 'いない人' } });
    expect(screen.getByText(r.nobody)).toBeInTheDocument();
  });

  it('keeps one report: a new basis waits for its own answer, a late answer of the old one is dropped, and going back asks again', async () => {
    // The actual report answers slowly, the plan report at once.
    const { ops } = await openRecords({}, [], {
      delay: (_, args) => ((args as Sent).op === 'work_report' && (args as Sent).payload.basis === 'actual' ? 60 : 0),
    });
    fireEvent.click(screen.getByText(r.basisActual, { selector: 'button' }));
    fireEvent.click(screen.getByText(r.basisPlan, { selector: 'button' }));
    await waitFor(() => expect(cellOf('佐藤', '2027-01-06')).toHaveTextContent(r.add));
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(cellOf('佐藤', '2027-01-06')).toHaveTextContent(r.add);
    expect(screen.queryByText(r.loading)).not.toBeInTheDocument();

    fireEvent.click(screen.getByText(r.basisActual, { selector: 'button' }));
    expect(screen.getByText(r.loading)).toBeInTheDocument();
    await waitFor(() => expect(cellOf('佐藤', '2027-01-06')).toHaveTextContent(r.noWork));
    expect(ops('work_report').map((s) => [s.payload.basis, s.revision])).toEqual([
      ['actual', null],
      ['plan', null],
      ['actual', null],
    ]);
  });

  it('shows a failed report as an alert in place of the grid', async () => {
    await openRecords({ work_report: () => fails('予定か実績を選んでください') }, [], {}, false);
    expect(await screen.findByRole('alert')).toHaveTextContent('予定か実績を選んでください');
    expect(screen.queryByText(r.loading)).not.toBeInTheDocument();
    expect(screen.queryByRole('table')).not.toBeInTheDocument();
  });
});

describe('the actual day editor', () => {
  it('starts from the plan, sends the typed blocks with the held revision and fetches the report of the new revision', async () => {
    const { ops } = await openRecords();
    fireEvent.click(cellOf('青木', '2027-01-04'));
    const dialog = screen.getByRole('dialog', { name: a.label });
    expect(within(dialog).getByRole('heading')).toHaveTextContent(a.title('青木', '2027-01-04'));
    expect(within(dialog).queryByRole('button', { name: a.backToPlan })).not.toBeInTheDocument();
    expect(within(dialog).getByRole('textbox', { name: a.fieldLabel(1, 'の休憩開始') })).toHaveValue('12:30');

    fireEvent.change(within(dialog).getByRole('textbox', { name: a.fieldLabel(1, 'の終了') }), { target: { value: '翌2:00' } });
    fireEvent.change(within(dialog).getByRole('textbox', { name: a.fieldLabel(1, 'の休憩') }), { target: { value: '0' } });
    expect(within(dialog).getByRole('textbox', { name: a.fieldLabel(1, 'の休憩開始') })).toBeDisabled();
    fireEvent.click(within(dialog).getByRole('button', { name: a.addRow }));
    fireEvent.change(within(dialog).getByRole('combobox', { name: a.fieldLabel(2, 'の勤務先') }), { target: { value: '2' } });
    fireEvent.click(within(dialog).getByRole('button', { name: a.save }));

    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(ops('actual')).toEqual([
      {
        op: 'actual',
        year: 2027,
        month: 1,
        revision: 4,
        payload: {
          day: {
            personId: 11,
            date: '2027-01-04',
            blocks: [
              { storeId: 1, label: '個別', fromMin: 540, toMin: 1560, breakMin: 0, breakStartMin: 540 },
              { storeId: 2, label: a.defaultLabel, fromMin: 540, toMin: 1020, breakMin: 60, breakStartMin: 750 },
            ],
            note: '',
          },
        },
      },
    ]);
    await waitFor(() => expect(ops('work_report')).toHaveLength(2));
  });

  it('keeps the form and shows the shape sentence or the core\'s refusal; a recorded day goes back to the plan', async () => {
    const { ops } = await openRecords({ actual: () => fails('１日の実績は100勤務まで、メモは2000文字以内で入力してください') });
    fireEvent.click(cellOf('青木', '2027-01-05'));
    const dialog = screen.getByRole('dialog', { name: a.label });
    expect(within(dialog).getByRole('textbox', { name: a.fieldLabel(2, 'の開始') })).toHaveValue('16:00');
    fireEvent.change(within(dialog).getByRole('textbox', { name: a.fieldLabel(2, 'の開始') }), { target: { value: '16時' } });
    fireEvent.click(within(dialog).getByRole('button', { name: a.save }));
    expect(within(dialog).getByRole('alert')).toHaveTextContent(a.timeShape);
    expect(ops('actual')).toHaveLength(0);

    fireEvent.change(within(dialog).getByRole('textbox', { name: a.fieldLabel(2, 'の開始') }), { target: { value: '16:30' } });
    fireEvent.click(within(dialog).getByRole('button', { name: a.save }));
    await waitFor(() => expect(within(dialog).getByRole('alert')).toHaveTextContent('１日の実績は100勤務まで'));
    expect(within(dialog).getByRole('textbox', { name: a.fieldLabel(2, 'の開始') })).toHaveValue('16:30');

    fireEvent.click(within(dialog).getByRole('button', { name: a.backToPlan }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(ops('clear_actual').map((s) => s.payload)).toEqual([{ personId: 11, date: '2027-01-05' }]);
  });

  it('stores an absence for the whole day with no rows left', async () => {
    const { ops } = await openRecords();
    fireEvent.click(cellOf('青木', '2027-01-04'));
    const dialog = screen.getByRole('dialog', { name: a.label });
    fireEvent.click(within(dialog).getByRole('button', { name: a.absentAll }));
    expect(within(dialog).getByText(a.noRows)).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole('button', { name: a.save }));
    await waitFor(() => expect(ops('actual')).toHaveLength(1));
    expect(ops('actual')[0]!.payload).toEqual({ day: { personId: 11, date: '2027-01-04', blocks: [], note: '' } });
  });

  it('keeps the screen on its tab and month while the editor is open', async () => {
    await openRecords();
    fireEvent.click(cellOf('青木', '2027-01-04'));
    // The dialog covers the tab bar for a pointer; a keyboard or a script can still reach it.
    fireEvent.click(screen.getByRole('button', { name: t.tabs.stores }));
    expect(screen.getByRole('alert', { hidden: true })).toHaveTextContent(t.switchRecords);
    fireEvent.click(screen.getByText(a.close, { selector: 'button' }));
    fireEvent.click(screen.getByLabelText(t.nextMonthLabel, { selector: 'button' }));
    await waitFor(() => expect(useMonthStore.getState().month).toBe(2));
  });
});

describe('the labour costs', () => {
  it('without locked stores opens the panel at once and never closes it by itself', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { ops } = await openRecords({}, [], {}, true, true);
    fireEvent.click(screen.getByRole('button', { name: r.cost }));
    const panel = screen.getByRole('dialog', { name: c.panel });
    await waitFor(() => expect(within(panel).getByText(c.total).nextSibling).toHaveTextContent('12,000円'));
    expect(ops('cost_report').map((s) => s.payload)).toEqual([{ basis: 'actual', pins: {} }]);
    act(() => vi.advanceTimersByTime(30 * 60 * 1000));
    expect(screen.getByRole('dialog', { name: c.panel })).toBeInTheDocument();
  });

  it('asks every locked store\'s PIN, shows a wrong one inside the panel, and closes the amounts after five minutes', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let wrong = true;
    const { ops } = await openRecords(
      { cost_report: () => (wrong ? fails('駅前店の暗証番号を確認してください') : costReport()) },
      [1, 2],
      {},
      true,
      true,
    );
    fireEvent.click(screen.getByRole('button', { name: `${r.costLocked}${r.cost}` }));
    const prompt = screen.getByRole('dialog', { name: c.pinDialog });
    const ok = within(prompt).getByRole('button', { name: c.pinOk });
    fireEvent.change(within(prompt).getByLabelText(c.pinField('本店')), { target: { value: '1234' } });
    expect(ok).toBeDisabled();
    fireEvent.change(within(prompt).getByLabelText(c.pinField('駅前店')), { target: { value: ' 98 76 ' } });
    fireEvent.click(ok);

    const panel = screen.getByRole('dialog', { name: c.panel });
    await waitFor(() => expect(within(panel).getByRole('alert')).toHaveTextContent('駅前店の暗証番号を確認してください'));
    expect(ops('cost_report')[0]!.payload).toEqual({ basis: 'actual', pins: { '1': '1234', '2': ' 98 76 ' } });
    fireEvent.click(within(panel).getAllByRole('button', { name: c.close }).at(-1)!);
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();

    wrong = false;
    fireEvent.click(screen.getByRole('button', { name: `${r.costLocked}${r.cost}` }));
    // The PINs were forgotten with the panel: the prompt starts empty.
    expect(screen.getByLabelText(c.pinField('本店'))).toHaveValue('');
    fireEvent.change(screen.getByLabelText(c.pinField('本店')), { target: { value: '1234' } });
    fireEvent.change(screen.getByLabelText(c.pinField('駅前店')), { target: { value: '9876' } });
    fireEvent.click(screen.getByRole('button', { name: c.pinOk }));
    await screen.findByText(c.selectedTotal);
    act(() => vi.advanceTimersByTime(5 * 60 * 1000 - 1000));
    expect(screen.getByRole('dialog', { name: c.panel })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.queryByRole('dialog', { name: c.panel })).not.toBeInTheDocument();
  });

  async function openWages(name: string) {
    const found = await openRecords({}, [2], {}, true, true);
    fireEvent.click(screen.getByRole('button', { name: `${r.costLocked}${r.cost}` }));
    fireEvent.change(screen.getByLabelText(c.pinField('駅前店')), { target: { value: '9876' } });
    fireEvent.click(screen.getByRole('button', { name: c.pinOk }));
    const panel = screen.getByRole('dialog', { name: c.panel });
    fireEvent.click(await within(panel).findByRole('button', { name: c.tabWages }));
    const edit = within(panel).getByRole('button', { name: c.editLabel(name) });
    expect(edit.closest('tr')).toHaveTextContent(`${name}本店${c.unset}${c.unset}${c.unset}${c.unset}`);
    fireEvent.click(edit);
    const editor = screen.getByRole('dialog', { name: c.wagesDialog });
    const field = (label: string) => within(editor).getByRole('textbox', { name: `${label}${c.yenUnit}` });
    return { ...found, editor, field };
  }

  it('refuses an amount with a digit separator, and keeps the screen on its tab while the wage editor is open', async () => {
    const { editor, field, ops } = await openWages('青木');
    expect(within(editor).getByRole('heading')).toHaveTextContent(c.wagesHeading('青木'));
    fireEvent.change(field(c.hourlyWage), { target: { value: '1,200' } });
    fireEvent.click(within(editor).getByRole('button', { name: c.wagesSave }));
    expect(within(editor).getByRole('alert')).toHaveTextContent(c.wageShape(c.hourlyWage));
    fireEvent.click(screen.getByRole('button', { name: t.tabs.issues }));
    expect(screen.getAllByRole('alert')[0]).toHaveTextContent(t.switchRecords);
    expect(ops('wages')).toHaveLength(0);
  });

  it('saves a person\'s amounts with the PINs, 0 as zero and empty as unset, and fetches the costs of the new revision', async () => {
    const { editor, field, ops } = await openWages('青木');
    fireEvent.change(field(c.hourlyWage), { target: { value: '1200' } });
    fireEvent.change(field(c.commuteFee), { target: { value: '0' } });
    fireEvent.click(within(editor).getByRole('button', { name: c.wagesSave }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: c.wagesDialog })).not.toBeInTheDocument());
    expect(ops('wages')).toEqual([
      {
        op: 'wages',
        year: 2027,
        month: 1,
        revision: 4,
        payload: { personId: 11, pins: { '2': '9876' }, hourlyWage: 1200, monthlyWage: null, commuteFee: 0, allowance: null },
      },
    ]);
    await waitFor(() => expect(ops('cost_report')).toHaveLength(2));
    expect(screen.getByRole('dialog', { name: c.panel })).toBeInTheDocument();
  });
});
