import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MakeShiftResult } from '../../api/types';
import { fails, installFakeBridge } from '../../test/fakeBridge';
import { useMonthStore } from '../../state/monthStore';
import { useRosterStore } from '../../state/rosterStore';
import { CarryDialog } from './CarryDialog';
import { MakeDialog, normalDayNeed } from './MakeDialog';
import { finding, seedWorld } from './testWorld';

const made = (after = [finding('short_staff', { date: '2027-01-02', day: 1, roleId: 1, patternId: 1, count: 1 })]): MakeShiftResult => ({
  before: [],
  after,
  filled: 10,
  total: 12,
  elapsedMs: 5,
});

const shortDays = (n: number) =>
  Array.from({ length: n }, (_, i) => finding('prefer_rest_broken', { staffId: i + 1, date: `2027-01-0${i + 1}`, day: i }));

function renderMake() {
  const onClose = vi.fn();
  const onSeeConcerns = vi.fn();
  render(<MakeDialog onClose={onClose} onSeeConcerns={onSeeConcerns} />);
  return { onClose, onSeeConcerns };
}

// Lets pending answers of the fake bridge land.
const settle = () => act(async () => {});

beforeEach(seedWorld);
afterEach(() => vi.useRealTimers());

describe('MakeDialog', () => {
  it('says what it will make and what it knows, with the first four concerns found beforehand', async () => {
    useMonthStore.setState({
      wishes: [
        { staffId: 1, date: '2027-01-04', kind: 'must_rest', fromMin: null, toMin: null },
        { staffId: 2, date: '2027-01-04', kind: 'prefer_rest', fromMin: null, toMin: null },
        { staffId: 2, date: '2027-01-05', kind: 'time', fromMin: 600, toMin: 900 },
      ],
    });
    installFakeBridge({ diagnose_before: shortDays(6) });
    renderMake();
    const dialog = screen.getByRole('dialog', { name: 'シフトを作る' });
    await waitFor(() => expect(dialog).toHaveTextContent('作る前に、気になるところがあります'));
    expect(dialog).toHaveTextContent('2027年1月1日 〜 1月31日のシフトを作ります');
    expect(dialog).toHaveTextContent('・スタッフ 2人');
    expect(dialog).toHaveTextContent('・休みの希望 2日ぶん');
    expect(dialog).toHaveTextContent('・ふつうの日に必要な人数 3人');
    expect(screen.getAllByRole('listitem')).toHaveLength(4);
    expect(dialog).toHaveTextContent('ほかにも 2件 あります。作ったあと「気になるところ」でまとめて見られます。');
    expect(dialog).toHaveTextContent('いま入っているシフトは、いったん消えます。');
  });

  it('takes the need of the first open ordinary day that needs anyone', () => {
    // 1 January is a busy day, 2 January needs nobody, 3 January is the first that counts.
    useMonthStore.setState({
      calendar: [{ date: '2027-01-01', kind: 'busy', note: '' }],
      needByDay: [9, 0, 4, ...Array.from({ length: 28 }, () => 2)],
    });
    expect(normalDayNeed(useMonthStore.getState())).toBe(4);
    useMonthStore.setState({ needByDay: [] });
    expect(normalDayNeed(useMonthStore.getState())).toBe(0);
  });

  it('goes on without the pre-check when it fails', async () => {
    installFakeBridge({ diagnose_before: fails('database is locked') });
    renderMake();
    await settle();
    expect(screen.queryByText('作る前に、気になるところがあります')).toBeNull();
    expect(screen.getByRole('button', { name: 'シフトを作る' })).toBeEnabled();
  });

  it('shows the working view for at least 450 ms, then the month and its concerns', async () => {
    vi.useFakeTimers();
    const bridge = installFakeBridge({ diagnose_before: [], make_shift: made(), list_assignments: [] });
    const { onClose, onSeeConcerns } = renderMake();
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'シフトを作る' }));
    await settle();
    expect(bridge.argsOf('make_shift')).toEqual([{ year: 2027, month: 1 }]);
    expect(screen.getByRole('status')).toHaveTextContent('シフトを作っています');
    expect(screen.getByRole('status')).toHaveTextContent('10秒ほどかかることがあります');
    // Not closable while working.
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTimeAsync(400));
    expect(screen.getByRole('status')).toHaveTextContent('シフトを作っています');
    await act(async () => vi.advanceTimersByTimeAsync(60));
    expect(screen.getByRole('dialog')).toHaveTextContent('1月のシフトができました');
    expect(screen.getByRole('dialog')).toHaveTextContent('気になるところが1つあります');
    fireEvent.click(screen.getByRole('button', { name: '気になるところを見る' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onSeeConcerns).toHaveBeenCalledTimes(1);
  });

  it('says it takes a little longer after 15 seconds', async () => {
    vi.useFakeTimers();
    let answer: (value: MakeShiftResult) => void = () => undefined;
    // The core is slow: make_shift answers when the test says so.
    const slow = installFakeBridge({ diagnose_before: [], list_assignments: [] });
    slow.set('make_shift', () => new Promise<MakeShiftResult>((resolve) => (answer = resolve)) as never);
    renderMake();
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'シフトを作る' }));
    await act(async () => vi.advanceTimersByTimeAsync(14_900));
    expect(screen.getByRole('status')).toHaveTextContent('10秒ほどかかることがあります');
    await act(async () => vi.advanceTimersByTimeAsync(200));
    expect(screen.getByRole('status')).toHaveTextContent('もう少しかかります');
    answer(made([]));
    await act(async () => vi.advanceTimersByTimeAsync(10));
    expect(screen.getByRole('dialog')).toHaveTextContent('気になるところはありません');
    expect(screen.getByText('閉じる', { selector: 'button' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'あとで見る' })).toBeNull();
  });

  it('shows the refusal and the raw pre-check findings when making fails, and keeps the roster', async () => {
    vi.useFakeTimers();
    const before = new Map([['1#2027-01-02', { staffId: 1, date: '2027-01-02', kind: 'rest', patternId: null, fromMin: null, toMin: null, breakMin: null }]]);
    useRosterStore.setState({ assignments: before });
    installFakeBridge({
      diagnose_before: shortDays(5),
      make_shift: fails('この操作は複数店舗の管理画面から行ってください'),
    });
    renderMake();
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'シフトを作る' }));
    await act(async () => vi.advanceTimersByTimeAsync(500));
    const dialog = screen.getByRole('dialog');
    expect(dialog).toHaveTextContent('この条件では、シフトを作れませんでした');
    expect(screen.getByRole('alert')).toHaveTextContent('この操作は複数店舗の管理画面から行ってください');
    expect(screen.getAllByRole('listitem')).toHaveLength(4);
    expect(useRosterStore.getState().assignments).toBe(before);
  });
});

function renderCarry() {
  const onClose = vi.fn();
  const onSeeConcerns = vi.fn();
  render(<CarryDialog onClose={onClose} onSeeConcerns={onSeeConcerns} />);
  return { onClose, onSeeConcerns };
}

describe('CarryDialog', () => {
  it('says how much can be carried over before it carries', async () => {
    installFakeBridge({ carry_preview: { fromYear: 2026, fromMonth: 12, lastCount: 40, draftCount: 31 } });
    renderCarry();
    const dialog = screen.getByRole('dialog', { name: '先月をもとに作る' });
    await waitFor(() => expect(dialog).toHaveTextContent('・12月に入っている勤務 40件'));
    expect(dialog).toHaveTextContent('12月のシフトをもとに、1月のシフトを作ります');
    expect(dialog).toHaveTextContent('・そのうち 31件を、今月へ移せそうです');
    expect(dialog).toHaveTextContent('・今月の「必ず休み」などは、先月そうだったとしても破りません');
    expect(screen.getByRole('button', { name: 'この内容で作る' })).toBeEnabled();
  });

  it('offers only to cancel when last month has no roster', async () => {
    installFakeBridge({ carry_preview: { fromYear: 2026, fromMonth: 12, lastCount: 0, draftCount: 0 } });
    renderCarry();
    await waitFor(() =>
      expect(screen.getByRole('dialog')).toHaveTextContent(
        '12月のシフトがまだありません。先に12月のシフトを作るか、「シフトを作る」からお作りください。',
      ),
    );
    expect(screen.queryByRole('button', { name: 'この内容で作る' })).toBeNull();
    expect(screen.getByRole('button', { name: 'やめる' })).toBeInTheDocument();
  });

  it('still carries when the preview failed, and reports the result', async () => {
    const bridge = installFakeBridge({
      carry_preview: fails('database is locked'),
      carry_last_month: made([]),
      list_assignments: [],
    });
    renderCarry();
    await waitFor(() => expect(screen.getByRole('dialog')).toHaveTextContent('・12月に入っている勤務 0件'));
    await waitFor(() => expect(screen.getByRole('button', { name: 'この内容で作る' })).toBeEnabled());
    fireEvent.click(screen.getByRole('button', { name: 'この内容で作る' }));
    await waitFor(() => expect(screen.getByRole('dialog')).toHaveTextContent('1月のシフトができました'));
    expect(bridge.argsOf('carry_last_month')).toEqual([{ year: 2027, month: 1 }]);
    expect(screen.getByRole('dialog')).toHaveTextContent('気になるところはありません');
  });

  it('shows the refusal in a red box', async () => {
    installFakeBridge({
      carry_preview: { fromYear: 2026, fromMonth: 12, lastCount: 3, draftCount: 3 },
      carry_last_month: fails('その年月は開けません。「前の月」「次の月」で移動してください。'),
    });
    renderCarry();
    await waitFor(() => expect(screen.getByRole('button', { name: 'この内容で作る' })).toBeEnabled());
    fireEvent.click(screen.getByRole('button', { name: 'この内容で作る' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('その年月は開けません。');
    expect(screen.getByText('閉じる', { selector: 'button' })).toBeInTheDocument();
  });
});
