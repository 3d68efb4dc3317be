import { fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { LegalReport } from '../../api/types';
import { useRosterStore } from '../../state/rosterStore';
import { ConcernsDialog } from './ConcernsDialog';
import { finding, seedWorld } from './testWorld';

const report = (fields: Partial<LegalReport> = {}): LegalReport => ({
  findings: [],
  month: [],
  avgDetail: [],
  flexSkipped: false,
  no36: false,
  ...fields,
});

function renderConcerns() {
  const onClose = vi.fn();
  render(<ConcernsDialog onClose={onClose} />);
  return { onClose };
}

beforeEach(seedWorld);

describe('ConcernsDialog', () => {
  it('counts grouped diagnosis and labour-law entries, blocking ones first and in red', () => {
    useRosterStore.setState({
      concerns: [
        finding('prefer_rest_broken', { staffId: 1, date: '2027-01-04', day: 3 }),
        // The same shortage on two dates is one entry.
        finding('short_staff', { date: '2027-01-02', day: 1, roleId: 1, patternId: 1, count: 1, severity: 'blocking' }),
        finding('short_staff', { date: '2027-01-03', day: 2, roleId: 1, patternId: 1, count: 1, severity: 'blocking' }),
      ],
      legal: report({
        findings: [
          finding('legal_daily_over', { staffId: 2, date: '2027-01-08', day: 7, severity: 'over', count: 600, count2: 480 }),
          finding('legal_daily_over', { staffId: 1, date: '2027-01-09', day: 8, severity: 'watch', count: 480, count2: 480 }),
        ],
      }),
    });
    renderConcerns();
    const dialog = screen.getByRole('dialog', { name: '気になるところ（4つ）' });
    const [diagnosis, legal] = within(dialog).getAllByRole('list');
    const rows = within(diagnosis!).getAllByRole('listitem');
    expect(rows[0]).toHaveTextContent('1.早番のホールが足りない日が、2日あります');
    expect(rows[0]!.querySelector('.blocking')).not.toBeNull();
    expect(rows[1]).toHaveTextContent('2.佐藤さんの休みの希望（1月4日（月））は、入れられませんでした');
    expect(screen.getByRole('region', { name: '働き方について気づいたこと' })).toHaveTextContent(
      '見落としを減らすためのお知らせです。守れていることの保証ではありません。',
    );
    const lawRows = within(legal!).getAllByRole('listitem');
    expect(lawRows[0]).toHaveTextContent(/^1\.目安を超えているかもしれません鈴木さん/);
    expect(lawRows[1]).toHaveTextContent(/^2\.もうすぐ目安です佐藤さん/);
  });

  it('shows only the quiet sentence when there is nothing, even with the monthly-flex note', () => {
    useRosterStore.setState({ concerns: [], legal: report({ flexSkipped: true }) });
    renderConcerns();
    expect(screen.getByRole('dialog', { name: '気になるところ（0個）' })).toHaveTextContent('気になるところはありません');
    expect(screen.queryByText('ひと月の中で調整する決め方のため、1日・1週間の長さは確かめていません。')).toBeNull();
    expect(screen.queryByRole('button', { name: '全部そのままでいい' })).toBeNull();
  });

  it('names the labour-law section with no entries of its own when the flex note applies', () => {
    useRosterStore.setState({
      concerns: [finding('days_gap', { staffId: 1, count: 10, count2: 15 })],
      legal: report({ flexSkipped: true }),
    });
    renderConcerns();
    const section = screen.getByRole('region', { name: '働き方について気づいたこと' });
    expect(section).toHaveTextContent('ひと月の中で調整する決め方のため、1日・1週間の長さは確かめていません。');
    expect(section).toHaveTextContent('気づいたことはありません');
    // A finding without a day offers no jump.
    expect(screen.queryByRole('button', { name: 'そこを見る' })).toBeNull();
  });

  it.each([
    ['with', [{ staffId: 1, months: 3, avgMin: 4800, span: ['2027-01', '2026-12', '2026-11'] }], true],
    ['without', [], false],
  ])('offers the average details %s a detail list', (_, avgDetail, offered) => {
    useRosterStore.setState({
      legal: report({ findings: [finding('legal_avg_over', { staffId: 1, severity: 'over', count: 4800, months: 3 })], avgDetail }),
    });
    renderConcerns();
    const toggle = screen.queryByRole('button', { name: '平均の内訳を見る' });
    expect(toggle !== null).toBe(offered);
    if (!toggle) return;
    fireEvent.click(toggle);
    expect(screen.getByText(/佐藤さん：3か月の平均 80時間（2027-01、2026-12、2026-11）/)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '内訳を閉じる' })).toBeInTheDocument();
  });

  it.each([
    ['its own staff member', { staffId: 2 }, { staffId: 2, dayIndex: 4 }],
    ['the first active staff member when it names nobody', { roleId: 1 }, { staffId: 1, dayIndex: 4 }],
  ])('jumps to the cell of %s', (_, fields, highlight) => {
    useRosterStore.setState({ concerns: [finding('short_staff', { date: '2027-01-05', day: 4, ...fields })] });
    const { onClose } = renderConcerns();
    fireEvent.click(screen.getByRole('button', { name: 'そこを見る' }));
    expect(useRosterStore.getState().highlight).toEqual(highlight);
    expect(onClose).toHaveBeenCalled();
  });

  it('sets the concerns aside without emptying them', () => {
    const concerns = [finding('days_gap', { staffId: 1, count: 10, count2: 15 })];
    useRosterStore.setState({ concerns });
    const { onClose } = renderConcerns();
    fireEvent.click(screen.getByRole('button', { name: '全部そのままでいい' }));
    expect(useRosterStore.getState().dismissed).toBe(true);
    expect(useRosterStore.getState().concerns).toBe(concerns);
    expect(onClose).toHaveBeenCalled();
  });
});
