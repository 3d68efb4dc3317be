import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fails, installFakeBridge } from '../../test/fakeBridge';
import { useMonthStore } from '../../state/monthStore';
import { useStaffStore } from '../../state/staffStore';
import { seedWorld } from './testWorld';
import { popoverPlace, restExplanation, startText, WishesDialog } from './WishesDialog';

const settle = () => act(async () => {});
const cell = (staffId: number, d: number) => document.querySelector<HTMLButtonElement>(`[data-wish-cell="${staffId}-${d}"]`)!;

function renderWishes() {
  const onClose = vi.fn();
  render(<WishesDialog onClose={onClose} />);
  return { onClose };
}

beforeEach(seedWorld);

describe('WishesDialog', () => {
  it('has a row per active person and a column per day, closed days shown as such', () => {
    installFakeBridge();
    renderWishes();
    const rows = screen.getAllByRole('rowheader');
    expect(rows.map((r) => r.textContent)).toEqual(['佐藤さん', '鈴木さん']);
    expect(screen.getAllByRole('columnheader')).toHaveLength(32);
    // 6 January 2027 is a Wednesday, the shop's day off.
    expect(cell(1, 5)).toHaveTextContent('-');
    expect(cell(1, 5)).toBeDisabled();
    expect(cell(1, 0)).toHaveTextContent('・');
    expect(cell(1, 0)).toHaveAttribute('title', '1月1日（金）');
    expect(screen.getByRole('dialog')).toHaveTextContent(restExplanation, { normalizeWhitespace: false });
    expect(restExplanation).toBe(
      'マスをクリックするたびに、こう変わります　1回目 → できれば休み　2回目 → 必ず休み　3回目 → もとに戻る／時間の希望が入っているマスを押すと できれば休み に変わります',
    );
  });

  it('cycles a cell through prefer, must and nothing, writing each step', async () => {
    const bridge = installFakeBridge({ set_wish: null, clear_wish: null });
    renderWishes();
    const seen: string[] = [];
    for (let i = 0; i < 4; i += 1) {
      fireEvent.click(cell(2, 0));
      seen.push(cell(2, 0).textContent ?? '');
      // The writes go out one after another, in the order of the clicks.
      await waitFor(() => expect(bridge.calls).toHaveLength(i + 1));
    }
    expect(seen).toEqual(['░', '▓', '・', '░']);
    expect(bridge.calls.map((c) => c.name)).toEqual(['set_wish', 'set_wish', 'clear_wish', 'set_wish']);
    expect(bridge.argsOf('clear_wish')).toEqual([{ staffId: 2, date: '2027-01-01' }]);
  });

  it('puts a cell back when its write fails', async () => {
    installFakeBridge({ set_wish: fails('database is locked'), list_wishes: [] });
    renderWishes();
    fireEvent.click(cell(1, 1));
    expect(cell(1, 1)).toHaveTextContent('░');
    await waitFor(() => expect(cell(1, 1)).toHaveTextContent('・'));
  });

  it('shows a time wish by its start and turns it into a rest wish on a rest click', async () => {
    useMonthStore.setState({
      wishes: [
        { staffId: 1, date: '2027-01-02', kind: 'time', fromMin: 570, toMin: 780 },
        { staffId: 1, date: '2027-01-03', kind: 'time', fromMin: 1020, toMin: 1320 },
      ],
    });
    installFakeBridge({ set_wish: null });
    renderWishes();
    expect(cell(1, 1)).toHaveTextContent('9:30');
    expect(cell(1, 2)).toHaveTextContent('17');
    fireEvent.click(cell(1, 2));
    expect(cell(1, 2)).toHaveTextContent('░');
    await settle();
    expect(startText(1500)).toBe('翌1');
  });

  it('sets hours in time mode through the popover, checking what was typed', async () => {
    const bridge = installFakeBridge({ set_wish: null });
    renderWishes();
    fireEvent.click(screen.getByRole('button', { name: '時間の希望' }));
    fireEvent.click(cell(2, 3));
    const popover = screen.getByRole('dialog', { name: '出られる時間を決める' });
    expect(popover).toHaveTextContent('鈴木さん　1月4日（月）', { normalizeWhitespace: false });
    expect(within(popover).getByLabelText('はじまり')).toHaveValue('17:00');
    // Nothing to clear on an empty cell.
    expect(within(popover).queryByRole('button', { name: '希望を消す' })).toBeNull();
    fireEvent.change(within(popover).getByLabelText('おわり'), { target: { value: '25時' } });
    fireEvent.click(within(popover).getByRole('button', { name: 'この内容にする' }));
    expect(within(popover).getByRole('alert')).toHaveTextContent('時間の形が違います（例 9:00）');
    fireEvent.click(within(popover).getByRole('button', { name: '午前だけ' }));
    expect(within(popover).queryByRole('alert')).toBeNull();
    fireEvent.change(within(popover).getByLabelText('おわり'), { target: { value: '8:00' } });
    fireEvent.click(within(popover).getByRole('button', { name: 'この内容にする' }));
    expect(within(popover).getByRole('alert')).toHaveTextContent('終わりの時間が、始まりの時間より前になっています');
    fireEvent.click(within(popover).getByRole('button', { name: '日中だけ' }));
    fireEvent.click(within(popover).getByRole('button', { name: 'この内容にする' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: '出られる時間を決める' })).toBeNull());
    expect(bridge.argsOf('set_wish')).toEqual([{ wish: { staffId: 2, date: '2027-01-04', kind: 'time', fromMin: 600, toMin: 900 } }]);
    expect(cell(2, 3)).toHaveTextContent('10');
  });

  it('clears a rest wish from the time popover, and keeps the popover with the message on failure', async () => {
    useMonthStore.setState({ wishes: [{ staffId: 1, date: '2027-01-04', kind: 'must_rest', fromMin: null, toMin: null }] });
    const bridge = installFakeBridge({ clear_wish: fails('database is locked'), list_wishes: [{ staffId: 1, date: '2027-01-04', kind: 'must_rest', fromMin: null, toMin: null }] });
    renderWishes();
    fireEvent.click(screen.getByRole('button', { name: '時間の希望' }));
    fireEvent.click(cell(1, 3));
    fireEvent.click(screen.getByRole('button', { name: '希望を消す' }));
    const popover = screen.getByRole('dialog', { name: '出られる時間を決める' });
    expect(await within(popover).findByRole('alert')).toHaveTextContent('いま処理中のようです');
    bridge.set('clear_wish', null);
    fireEvent.click(within(popover).getByRole('button', { name: '希望を消す' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: '出られる時間を決める' })).toBeNull());
    expect(cell(1, 3)).toHaveTextContent('・');
  });

  it('closes the popover on the first Escape and the dialog on the second', () => {
    installFakeBridge();
    const { onClose } = renderWishes();
    fireEvent.click(screen.getByRole('button', { name: '時間の希望' }));
    fireEvent.click(cell(1, 0));
    expect(screen.getByRole('dialog', { name: '出られる時間を決める' })).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: '出られる時間を決める' })).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('keeps the popover inside the window near its bottom right corner', () => {
    expect(popoverPlace({ right: 1350, bottom: 790 }, { width: 1366, height: 800 })).toEqual({ x: 1104, y: 560 });
    expect(popoverPlace({ right: 300, bottom: 200 }, { width: 1366, height: 800 })).toEqual({ x: 306, y: 204 });
  });

  it('asks for staff when there is nobody active', () => {
    useStaffStore.setState({ staff: [] });
    installFakeBridge();
    renderWishes();
    expect(screen.getByRole('dialog')).toHaveTextContent('スタッフを追加すると、ここに出ます');
    expect(screen.queryByRole('table')).toBeNull();
  });
});
