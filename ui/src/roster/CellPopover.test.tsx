import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Candidate, DayWish, Pattern, Staff } from '../api/types';
import { useMonthStore } from '../state/monthStore';
import type { CellDuty } from '../state/rosterStore';
import { blankStaffInput, useStaffStore } from '../state/staffStore';
import { fails, installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import { CellPopover, type CellTarget } from './CellPopover';

const early: Pattern = { id: 1, name: '早番', startMin: 540, endMin: 1080, breakMin: 45, sortOrder: 0 };
const late: Pattern = { id: 2, name: '遅番', startMin: 1020, endMin: 1320, breakMin: 30, sortOrder: 1 };
const person = (id: number, name: string, roleIds: number[] = []): Staff => ({ ...blankStaffInput, id, name, roleIds, sortOrder: id });

const candidate = (staffId: number, extra: Partial<Candidate> = {}): Candidate => ({
  staffId,
  available: true,
  canRole: true,
  timeOk: true,
  now: 'none',
  nowPatternId: null,
  wish: null,
  runIfPlaced: 1,
  maxConsecutive: 6,
  ...extra,
});

let bridge: FakeBridge;

function setWish(kind: string | null) {
  const wishes: DayWish[] = kind ? [{ staffId: 10, date: '2027-01-05', kind, fromMin: 600, toMin: 900 }] : [];
  useMonthStore.setState({ wishes });
}

function open(duty: CellDuty, at: Partial<CellTarget> = {}) {
  const onPick = vi.fn();
  const onReplace = vi.fn();
  const onClose = vi.fn();
  const target: CellTarget = { staffId: 10, dayIndex: 4, staffName: '佐藤', duty, x: 100, y: 100, ...at };
  const { unmount } = render(<CellPopover target={target} onPick={onPick} onReplace={onReplace} onClose={onClose} />);
  return { onPick, onReplace, onClose, unmount };
}

beforeEach(() => {
  bridge = installFakeBridge({ day_summary: [3, 4], replacement_candidates: [] });
  useMonthStore.setState({ year: 2027, month: 1, patterns: [early, late], store: null, wishes: [] });
  useStaffStore.setState({ staff: [person(10, '佐藤', [5]), person(11, '鈴木'), person(12, '高橋'), person(13, '田中')] });
});

afterEach(() => vi.restoreAllMocks());

describe('CellPopover', () => {
  it('heads with the person and the day, lists the patterns and says how the day stands', async () => {
    setWish('time');
    open({ kind: 'pattern', patternId: 2 });
    const panel = screen.getByRole('dialog', { name: '佐藤さん\u30001月5日（火）' });
    expect(panel).toHaveTextContent('いま： 遅番 17:00〜22:00');
    expect(screen.getByRole('button', { name: /^早番/ })).toBeInTheDocument();
    expect(await screen.findByText('この日は3人 出ます（必要4人）')).toBeInTheDocument();
    expect(screen.getByText('この日は10:00〜15:00 なら出られます')).toBeInTheDocument();
    expect(bridge.argsOf('day_summary')).toEqual([{ year: 2027, month: 1, date: '2027-01-05' }]);
  });

  it('shows no summary line when the day summary fails', async () => {
    bridge.set('day_summary', fails('database is locked'));
    open(null);
    await waitFor(() => expect(bridge.argsOf('day_summary')).toHaveLength(1));
    expect(screen.queryByText(/出ます/)).not.toBeInTheDocument();
  });

  it('offers the replacement for pattern duties only', () => {
    for (const duty of [null, { kind: 'rest' } as const, { kind: 'custom', from: '9:00', to: '12:00', breakMin: 0 } as const]) {
      const view = open(duty);
      expect(screen.queryByRole('button', { name: 'この人を別の人に替える' })).not.toBeInTheDocument();
      expect(view.onPick).not.toHaveBeenCalled();
      view.unmount();
    }
  });

  it('Escape in own times goes back to the list; a second Escape closes', async () => {
    const { onClose } = open({ kind: 'pattern', patternId: 1 });
    await userEvent.click(screen.getByRole('button', { name: '時間を自分で決める' }));
    expect(screen.getByLabelText('はじまり')).toHaveValue('9:00');
    expect(screen.getByLabelText('おわり')).toHaveValue('18:00');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.getByRole('button', { name: '休みにする' })).toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('own times past midnight keep the pattern’s break; times that end first are refused', async () => {
    const { onPick } = open({ kind: 'pattern', patternId: 1 });
    await userEvent.click(screen.getByRole('button', { name: '時間を自分で決める' }));
    const from = screen.getByLabelText('はじまり');
    const to = screen.getByLabelText('おわり');
    await userEvent.clear(from);
    await userEvent.type(from, '10:00');
    await userEvent.clear(to);
    await userEvent.type(to, '9:00');
    await userEvent.click(screen.getByRole('button', { name: 'この時間にする' }));
    expect(screen.getByText('終わりの時間が、始まりの時間より前になっています')).toBeInTheDocument();
    expect(onPick).not.toHaveBeenCalled();

    await userEvent.clear(from);
    await userEvent.type(from, '22:00');
    await userEvent.clear(to);
    await userEvent.type(to, '翌2:00');
    await userEvent.click(screen.getByRole('button', { name: 'この時間にする' }));
    expect(onPick).toHaveBeenCalledWith({ kind: 'custom', from: '22:00', to: '翌2:00', breakMin: 45 }, false);
  });

  it('on a must-rest day writes rest at once but asks before a working duty', async () => {
    setWish('must_rest');
    const { onPick } = open(null);
    expect(screen.getByText('この日は「必ず休み」の希望が出ています')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: '休みにする' }));
    expect(onPick).toHaveBeenLastCalledWith({ kind: 'rest' }, false);

    await userEvent.click(screen.getByRole('button', { name: /^早番/ }));
    expect(screen.getByText('それでも出勤にしますか。')).toBeInTheDocument();
    expect(onPick).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole('button', { name: 'やめる' }));
    await userEvent.click(screen.getByRole('button', { name: '時間を自分で決める' }));
    await userEvent.click(screen.getByRole('button', { name: 'この時間にする' }));
    expect(screen.getByText('それでも出勤にしますか。')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'それでも出勤にする' }));
    expect(onPick).toHaveBeenLastCalledWith({ kind: 'custom', from: '9:00', to: '18:00', breakMin: 0 }, true);
  });

  it('lists the ranked candidates without the person, disables those who cannot, and hands back the choice', async () => {
    bridge.set('replacement_candidates', [
      candidate(12, { now: 'working', nowPatternId: 2 }),
      candidate(10),
      candidate(13, { wish: 'must_rest' }),
      candidate(11, { runIfPlaced: 8 }),
    ]);
    const { onReplace } = open({ kind: 'pattern', patternId: 1 });
    await userEvent.click(screen.getByRole('button', { name: 'この人を別の人に替える' }));
    expect(screen.getByText('1月5日（火）の早番を、誰に替えますか')).toBeInTheDocument();
    const names = await screen.findAllByRole('button', { name: /さん/ });
    expect(names.map((b) => b.textContent)).toEqual([
      '高橋さんこの日は遅番に入っています',
      '田中さん必ず休みの希望が出ています',
      '鈴木さん8日続けて出勤になります',
    ]);
    expect(names[1]).toBeDisabled();
    expect(bridge.argsOf('replacement_candidates')).toEqual([{ year: 2027, month: 1, date: '2027-01-05', patternId: 1, roleIds: [5] }]);

    const apply = screen.getByRole('button', { name: 'この人にする' });
    expect(apply).toBeDisabled();
    await userEvent.click(names[2]!);
    await userEvent.click(apply);
    expect(onReplace).toHaveBeenCalledWith(10, 11, { kind: 'pattern', patternId: 1 });
  });

  it('does not offer one who already works the same pattern that day, which would leave the day one short', async () => {
    bridge.set('replacement_candidates', [candidate(12, { now: 'working', nowPatternId: 2 })]);
    const { onReplace } = open({ kind: 'pattern', patternId: 2 });
    await userEvent.click(screen.getByRole('button', { name: 'この人を別の人に替える' }));
    const taken = await screen.findByRole('button', { name: /高橋さん/ });
    expect(taken).toHaveTextContent('この日はすでに遅番に入っています');
    expect(taken).toBeDisabled();
    expect(screen.getByText('いま替われる方がいません。休みの希望を見直すか、必要な人数を減らしてください。')).toBeInTheDocument();
    await userEvent.click(taken);
    expect(screen.getByRole('button', { name: 'この人にする' })).toBeDisabled();
    expect(onReplace).not.toHaveBeenCalled();
  });

  it('says so when nobody can take over, and asks again on every entry', async () => {
    bridge.set('replacement_candidates', [candidate(10), candidate(11, { available: false })]);
    open({ kind: 'pattern', patternId: 1 });
    await userEvent.click(screen.getByRole('button', { name: 'この人を別の人に替える' }));
    expect(await screen.findByText('いま替われる方がいません。休みの希望を見直すか、必要な人数を減らしてください。')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'やめる' }));
    bridge.set('replacement_candidates', [candidate(10)]);
    await userEvent.click(screen.getByRole('button', { name: 'この人を別の人に替える' }));
    expect(await screen.findByText('ほかにスタッフが登録されていません。「スタッフ」から追加してください。')).toBeInTheDocument();
    expect(bridge.argsOf('replacement_candidates')).toHaveLength(2);
  });

  it('is pushed back inside the window at the right and bottom edges', async () => {
    vi.spyOn(HTMLElement.prototype, 'offsetWidth', 'get').mockReturnValue(240);
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockReturnValue(300);
    open(null, { x: window.innerWidth - 20, y: window.innerHeight - 10 });
    const panel = screen.getByRole('dialog');
    expect(panel.style.left).toBe(`${window.innerWidth - 248}px`);
    expect(panel.style.top).toBe(`${window.innerHeight - 308}px`);
  });

  it('closes on a press outside it, but not on the press that opened it or one inside', async () => {
    const { onClose } = open(null);
    fireEvent.mouseDown(document.body);
    expect(onClose).not.toHaveBeenCalled();
    await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
    fireEvent.mouseDown(screen.getByText('休みにする'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.body);
    expect(onClose).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole('button', { name: '閉じる' }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
