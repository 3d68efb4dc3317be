import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CommandArgs } from '../../api/commands';
import type { Snapshot } from '../../api/types';
import { texts } from '../../lib/texts';
import { fails, installFakeBridge } from '../../test/fakeBridge';
import { useMonthStore } from '../../state/monthStore';
import { CompanyScreen } from '../CompanyScreen';
import { duty, person, snapshotOf } from '../testSnapshot';
import { CompanyPrintDialog } from './CompanyPrintDialog';
import { JinjerCsvDialog } from './JinjerCsvDialog';
import { dutiesWithoutJinjerId, jinjerName, pdfName } from './outputRules';
import { printCompanyPages } from './printPages';

const p = texts.companyPrint;
const j = texts.companyJinjer;

const page = (text: string) => `<svg xmlns="http://www.w3.org/2000/svg" width="1123" height="794"><text>${text}</text></svg>`;

const company = (over: Partial<Snapshot> = {}) =>
  snapshotOf({
    people: [person(10, '佐藤 一郎', 1, [1]), person(11, '鈴木 花子', 2, [2])],
    ...over,
  });

afterEach(() => {
  vi.useRealTimers();
  document.getElementById('company-print')?.remove();
  document.documentElement.removeAttribute('data-company-printing');
});

describe('proposed file names', () => {
  it.each([
    [2025, 4, 'overview', 'ネモリカ_2025年4月_複数店舗.pdf'],
    [2025, 4, 'store', 'ネモリカ_2025年4月_店舗別.pdf'],
    [2026, 12, 'person', 'ネモリカ_2026年12月_職員個人.pdf'],
  ] as const)('%i-%i %s → %s', (year, month, kind, name) => {
    expect(pdfName(year, month, kind)).toBe(name);
  });

  it('names the jinjer file after the store, or "店舗" for one that is gone', () => {
    const snapshot = company();
    expect(jinjerName(2025, 4, snapshot, 2)).toBe('ジンジャー_2025年4月_駅前店.csv');
    expect(jinjerName(2025, 4, snapshot, 9)).toBe('ジンジャー_2025年4月_店舗.csv');
  });
});

describe('CompanyPrintDialog', () => {
  type PrintArgs = CommandArgs<'company_print'>;

  it('shows only the pages of the newest request when an older answer comes later', async () => {
    // The store pages answer slowly, the overview at once: the store answer arrives last.
    const fake = installFakeBridge(
      { company_print: (args: PrintArgs) => [page(args.kind), page(`${args.kind} 2`)] },
      'window',
      { delay: (_name, args) => ((args as PrintArgs).kind === 'store' ? 80 : 0) },
    );
    render(<CompanyPrintDialog snapshot={company()} year={2025} month={4} storeIds={[1, 2]} onClose={() => undefined} />);
    expect(screen.getByText(p.loading)).toBeInTheDocument();
    await userEvent.selectOptions(screen.getByLabelText(p.kind), 'overview');
    await screen.findByText(p.pageCount(2));
    await new Promise((resolve) => setTimeout(resolve, 120));
    const dialog = screen.getByRole('dialog', { name: p.label });
    expect(dialog.querySelectorAll('svg text')).toHaveLength(2);
    expect([...dialog.querySelectorAll('svg text')].map((n) => n.textContent)).toEqual(['overview', 'overview 2']);
    expect(fake.argsOf('company_print').map((a) => a.kind)).toContain('store');
  });

  it('asks for the first person\'s pages on "person" and again for another person', async () => {
    const fake = installFakeBridge({ company_print: [page('1')] });
    render(<CompanyPrintDialog snapshot={company()} year={2025} month={4} storeIds={[2]} onClose={() => undefined} />);
    await screen.findByText(p.pageCount(1));
    await userEvent.selectOptions(screen.getByLabelText(p.kind), 'person');
    await userEvent.selectOptions(screen.getByLabelText(p.person), '11');
    await waitFor(() =>
      expect(fake.argsOf('company_print').at(-1)).toEqual({ year: 2025, month: 4, kind: 'person', storeIds: [2], personId: 11 }),
    );
    const kinds = fake.argsOf('company_print').map((a) => [a.kind, a.personId]);
    expect(kinds).toContainEqual(['store', null]);
    expect(kinds).toContainEqual(['person', 10]);
  });

  it('gives the store tables\' hint for the store and overview tables only', async () => {
    installFakeBridge({ company_print: [page('1')] });
    render(<CompanyPrintDialog snapshot={company()} year={2025} month={4} storeIds={[2]} onClose={() => undefined} />);
    expect(await screen.findByText(p.hint)).toBeInTheDocument();
    await userEvent.selectOptions(screen.getByLabelText(p.kind), 'overview');
    expect(screen.getByText(p.hint)).toBeInTheDocument();
    await userEvent.selectOptions(screen.getByLabelText(p.kind), 'person');
    await screen.findByLabelText(p.person);
    expect(screen.queryByText(p.hint)).toBeNull();
  });

  it('shows a refusal, and keeps saving and printing off without pages', async () => {
    installFakeBridge({ company_print: fails('印刷する店舗を選んでください') });
    render(<CompanyPrintDialog snapshot={company()} year={2025} month={4} storeIds={[]} onClose={() => undefined} />);
    expect(await screen.findByRole('alert')).toHaveTextContent('印刷する店舗を選んでください');
    expect(screen.getByRole('button', { name: p.savePdf })).toBeDisabled();
    expect(screen.getByRole('button', { name: p.print })).toBeDisabled();
  });

  it('saves the PDF where the save dialog says, and does nothing when it is cancelled', async () => {
    const fake = installFakeBridge({ company_print: [page('1')], company_export: null });
    render(<CompanyPrintDialog snapshot={company()} year={2025} month={4} storeIds={[1, 2]} onClose={() => undefined} />);
    await userEvent.selectOptions(screen.getByLabelText(p.kind), 'overview');
    await screen.findByText(p.pageCount(1));

    fake.dialogAnswer = null;
    await userEvent.click(screen.getByRole('button', { name: p.savePdf }));
    await waitFor(() => expect(screen.getByRole('button', { name: p.savePdf })).toBeEnabled());
    expect(fake.argsOf('company_export')).toEqual([]);
    expect(screen.queryByRole('status')).not.toBeInTheDocument();

    fake.dialogAnswer = '/tmp/月.pdf';
    await userEvent.click(screen.getByRole('button', { name: p.savePdf }));
    expect(await screen.findByRole('status')).toHaveTextContent(p.saved);
    const asked = fake.calls.filter((c) => c.name === 'service:dialog').map((c) => c.args);
    expect(asked.at(-1)).toEqual({ kind: 'save', defaultPath: 'ネモリカ_2025年4月_複数店舗.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] });
    expect(fake.argsOf('company_export')).toEqual([
      { year: 2025, month: 4, kind: 'overview', storeIds: [1, 2], personId: null, path: '/tmp/月.pdf' },
    ]);
  });

  it('warns of constraint issues before the pages go out', async () => {
    installFakeBridge({ company_print: [page('1')] });
    const issues = [{ kind: 'constraint', message: '連勤', date: null, personId: 10, storeId: 2, dutyId: null }];
    render(<CompanyPrintDialog snapshot={company({ issues })} year={2025} month={4} storeIds={[1]} onClose={() => undefined} />);
    expect(await screen.findByText(p.constraints)).toBeInTheDocument();
  });
});

describe('printCompanyPages', () => {
  it('prints one section per page once the fonts are ready, and cleans up on afterprint', async () => {
    const print = vi.fn(() => {
      const container = document.getElementById('company-print');
      expect(container?.parentElement).toBe(document.body);
      expect([...container!.children].map((s) => [s.tagName, s.className, s.textContent])).toEqual([
        ['SECTION', 'company-print-page', '一'],
        ['SECTION', 'company-print-page', '二'],
      ]);
      expect(document.documentElement).toHaveAttribute('data-company-printing', 'on');
    });
    printCompanyPages([page('一'), page('二')], print);
    await waitFor(() => expect(print).toHaveBeenCalledTimes(1));
    window.dispatchEvent(new Event('afterprint'));
    expect(document.getElementById('company-print')).toBeNull();
    expect(document.documentElement).not.toHaveAttribute('data-company-printing');
  });

  it('cleans up 1.5 s after the print call returns when no afterprint comes', async () => {
    vi.useFakeTimers();
    const print = vi.fn();
    printCompanyPages([page('一')], print);
    await vi.advanceTimersByTimeAsync(0);
    expect(print).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1_499);
    expect(document.getElementById('company-print')).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(document.getElementById('company-print')).toBeNull();
    expect(document.documentElement).not.toHaveAttribute('data-company-printing');
  });

  it('a second print while the first is under way replaces it and keeps its own attribute', async () => {
    vi.useFakeTimers();
    printCompanyPages([page('一')], () => undefined);
    await vi.advanceTimersByTimeAsync(1_000);
    printCompanyPages([page('二')], () => undefined);
    await vi.advanceTimersByTimeAsync(600);
    expect(document.querySelectorAll('#company-print')).toHaveLength(1);
    expect(document.getElementById('company-print')).toHaveTextContent('二');
    expect(document.documentElement).toHaveAttribute('data-company-printing', 'on');
    await vi.advanceTimersByTimeAsync(1_000);
    expect(document.getElementById('company-print')).toBeNull();
  });
});

describe('JinjerCsvDialog', () => {
  const april = [
    duty({ id: 1, personId: 10, storeId: 1, date: '2025-04-03' }),
    duty({ id: 2, personId: 11, storeId: 2, date: '2025-04-04' }),
    // Another month's duty of a person without an ID does not count.
    duty({ id: 3, personId: 11, storeId: 1, date: '2025-05-01' }),
  ];
  const withIds = (ids: Record<number, string>) => {
    const snapshot = company({ duties: april });
    snapshot.planningPolicy.people = Object.entries(ids).map(([id, jinjerId]) => ({
      personId: Number(id),
      grade: 'unspecified',
      canClean: false,
      canClose: false,
      jinjerId,
    }));
    return snapshot;
  };

  it('counts the month\'s duties of the store whose person has no jinjer ID', () => {
    expect(dutiesWithoutJinjerId(withIds({ 10: 'A1' }), 2025, 4, 1)).toBe(0);
    expect(dutiesWithoutJinjerId(withIds({ 10: 'A1' }), 2025, 4, 2)).toBe(1);
    expect(dutiesWithoutJinjerId(withIds({ 10: '', 11: 'B2' }), 2025, 4, 1)).toBe(1);
  });

  it('keeps saving off without a template and while a worker has no ID, and says why', async () => {
    const fake = installFakeBridge({});
    fake.dialogAnswer = '/tmp/template.csv';
    render(<JinjerCsvDialog snapshot={withIds({ 10: 'A1' })} year={2025} month={4} onClose={() => undefined} />);
    const save = screen.getByRole('button', { name: j.save });
    expect(screen.getByText(j.noTemplate)).toBeInTheDocument();
    expect(save).toBeDisabled();
    await userEvent.click(screen.getByRole('button', { name: j.pickTemplate }));
    expect(await screen.findByText('/tmp/template.csv')).toBeInTheDocument();
    expect(fake.calls.find((c) => c.name === 'service:dialog')?.args).toEqual({
      kind: 'open',
      defaultPath: '',
      filters: [{ name: 'CSV', extensions: ['csv'] }],
    });
    expect(save).toBeEnabled();
    expect(screen.queryByText(j.missingIds)).not.toBeInTheDocument();

    await userEvent.selectOptions(screen.getByLabelText(j.store), '2');
    expect(screen.getByText(j.missingIds)).toBeInTheDocument();
    expect(save).toBeDisabled();
  });

  it('saves through the save dialog with the store\'s name, and a cancelled dialog sends nothing', async () => {
    const fake = installFakeBridge({ company_jinjer_csv: null });
    render(<JinjerCsvDialog snapshot={withIds({ 10: 'A1', 11: 'B2' })} year={2025} month={4} onClose={() => undefined} />);
    fake.dialogAnswer = '/tmp/template.csv';
    await userEvent.click(screen.getByRole('button', { name: j.pickTemplate }));
    await screen.findByText('/tmp/template.csv');
    await userEvent.selectOptions(screen.getByLabelText(j.store), '2');

    fake.dialogAnswer = null;
    await userEvent.click(screen.getByRole('button', { name: j.save }));
    await waitFor(() => expect(screen.getByRole('button', { name: j.save })).toBeEnabled());
    expect(fake.argsOf('company_jinjer_csv')).toEqual([]);
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();

    fake.dialogAnswer = '/tmp/out.csv';
    await userEvent.click(screen.getByRole('button', { name: j.save }));
    expect(await screen.findByRole('status')).toHaveTextContent(j.saved);
    const asked = fake.calls.filter((c) => c.name === 'service:dialog').map((c) => c.args);
    expect(asked.at(-1)).toEqual({ kind: 'save', defaultPath: 'ジンジャー_2025年4月_駅前店.csv', filters: [{ name: 'CSV', extensions: ['csv'] }] });
    expect(fake.argsOf('company_jinjer_csv')).toEqual([
      { year: 2025, month: 4, storeId: 2, templatePath: '/tmp/template.csv', path: '/tmp/out.csv' },
    ]);
  });

  it('shows the core\'s refusal and stays open', async () => {
    const fake = installFakeBridge({ company_jinjer_csv: fails('元のテンプレートとは別のCSV保存先を選んでください') });
    const onClose = vi.fn();
    render(<JinjerCsvDialog snapshot={withIds({ 10: 'A1' })} year={2025} month={4} onClose={onClose} />);
    fake.dialogAnswer = '/tmp/template.csv';
    await userEvent.click(screen.getByRole('button', { name: j.pickTemplate }));
    await screen.findByText('/tmp/template.csv');
    await userEvent.click(screen.getByRole('button', { name: j.save }));
    const dialog = screen.getByRole('dialog', { name: j.title });
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('元のテンプレートとは別のCSV保存先を選んでください');
    expect(onClose).not.toHaveBeenCalled();
  });

  it('warns of constraint issues of no store or of the chosen store only', async () => {
    installFakeBridge({});
    const issue = (storeId: number | null) => ({ kind: 'constraint', message: '連勤', date: null, personId: 10, storeId, dutyId: null });
    const { unmount } = render(
      <JinjerCsvDialog snapshot={{ ...withIds({ 10: 'A1' }), issues: [issue(2)] }} year={2025} month={4} onClose={() => undefined} />,
    );
    expect(screen.queryByText(j.constraints)).not.toBeInTheDocument();
    await userEvent.selectOptions(screen.getByLabelText(j.store), '2');
    expect(screen.getByText(j.constraints)).toBeInTheDocument();
    unmount();
    render(<JinjerCsvDialog snapshot={{ ...withIds({ 10: 'A1' }), issues: [issue(null)] }} year={2025} month={4} onClose={() => undefined} />);
    expect(screen.getByText(j.constraints)).toBeInTheDocument();
    await act(async () => {});
  });
});

describe('the toolbar of the company screen', () => {
  it('opens the print dialog for the selected stores, and keeps both buttons off with none selected', async () => {
    useMonthStore.setState({ year: 2025, month: 4 });
    const fake = installFakeBridge({
      company_command: company() as never,
      company_print: [page('1')],
    });
    render(<CompanyScreen />);
    const printButton = await screen.findByRole('button', { name: texts.company.print });
    const jinjerButton = screen.getByRole('button', { name: texts.company.jinjer });
    const chips = within(screen.getByRole('group', { name: texts.company.chipsLabel })).getAllByRole('checkbox');
    await userEvent.click(chips[0]!);
    await userEvent.click(printButton);
    const dialog = screen.getByRole('dialog', { name: p.label });
    await within(dialog).findByText(p.pageCount(1));
    expect(fake.argsOf('company_print')[0]).toEqual({ year: 2025, month: 4, kind: 'store', storeIds: [2], personId: null });
    await userEvent.click(within(dialog).getAllByRole('button', { name: p.close }).at(-1)!);
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();

    await userEvent.click(jinjerButton);
    await userEvent.click(within(screen.getByRole('dialog', { name: j.title })).getAllByRole('button', { name: j.close }).at(-1)!);
    await userEvent.click(chips[1]!);
    expect(printButton).toBeDisabled();
    expect(jinjerButton).toBeDisabled();
  });
});
