import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Pattern } from '../api/types';
import { useMonthStore } from '../state/monthStore';
import { useRosterStore } from '../state/rosterStore';
import { installFakeBridge } from '../test/fakeBridge';
import { RosterToolbar, type RosterToolbarProps } from './RosterToolbar';
import { legendPages, StatusBar } from './StatusBar';

const pattern = (id: number, name: string, startMin: number, endMin: number): Pattern => ({
  id,
  name,
  startMin,
  endMin,
  breakMin: 0,
  sortOrder: id,
});

function toolbar(props: Partial<RosterToolbarProps> = {}) {
  const actions = {
    onOpenWishes: vi.fn(),
    onMakeShift: vi.fn(),
    onCarry: vi.fn(),
    onOpenConcerns: vi.fn(),
    onUndo: vi.fn(),
    onOpenBackups: vi.fn(),
    onSavePrint: vi.fn(),
  };
  render(<RosterToolbar monthIn concerns={0} canUndo={false} {...actions} {...props} />);
  return actions;
}

beforeEach(() => {
  installFakeBridge({ list_calendar: [], list_wishes: [], build_plan_input: { year: 2027, month: 1, days: [], roles: [], patterns: [], needs: [], rules: null as never } });
  useRosterStore.setState({ view: 'normal', showRole: true });
});

describe('RosterToolbar', () => {
  it('moves across the year end both ways', async () => {
    useMonthStore.setState({ year: 2026, month: 12 });
    toolbar();
    expect(screen.getByText('2026年 12月')).toBeInTheDocument();
    expect(screen.getByText('1日 〜 31日')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: '翌月 ▶' }));
    expect(screen.getByText('2027年 1月')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: '◀ 前月' }));
    await userEvent.click(screen.getByRole('button', { name: '◀ 前月' }));
    expect(screen.getByText('2026年 11月')).toBeInTheDocument();
    expect(screen.getByText('1日 〜 30日')).toBeInTheDocument();
  });

  it('offers undo while there is something to undo, else the roster backups', async () => {
    const first = toolbar({ canUndo: true });
    await userEvent.click(screen.getByRole('button', { name: '↩ 元に戻す' }));
    expect(first.onUndo).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('button', { name: '↩ 作る前に戻す' })).not.toBeInTheDocument();
  });

  it('shows the concerns button only with concerns, and turns the view options into the roster store', async () => {
    useMonthStore.setState({ year: 2027, month: 2 });
    const actions = toolbar({ concerns: 3 });
    await userEvent.click(screen.getByRole('button', { name: '⚠ 気になるところ 3' }));
    expect(actions.onOpenConcerns).toHaveBeenCalled();
    await userEvent.click(screen.getByRole('button', { name: '↩ 作る前に戻す' }));
    expect(actions.onOpenBackups).toHaveBeenCalled();
    await userEvent.click(screen.getByLabelText('1か月を全部見る'));
    expect(useRosterStore.getState().view).toBe('whole-month');
    await userEvent.click(screen.getByLabelText('仕事を出す'));
    expect(useRosterStore.getState().showRole).toBe(false);
    expect(screen.getByLabelText('仕事を出す')).not.toBeChecked();
  });

  it('has no concerns button without concerns', () => {
    toolbar({ concerns: 0 });
    expect(screen.queryByRole('button', { name: /気になるところ/ })).not.toBeInTheDocument();
  });

  it("keeps the month's actions out until a month is in, so that none moves aside for the concerns", () => {
    toolbar({ monthIn: false, concerns: 3 });
    expect(screen.getByRole('button', { name: '◀ 前月' })).toBeInTheDocument();
    for (const name of ['シフトを作る', '保存・印刷する', '休みの希望を入れる', /気になるところ/]) {
      expect(screen.queryByRole('button', { name })).not.toBeInTheDocument();
    }
  });
});

describe('StatusBar', () => {
  it('gives each pattern a legend item in its colour; patterns 1 and 4 share one', () => {
    useMonthStore.setState({
      patterns: [pattern(1, '早番', 540, 1020), pattern(2, '遅番', 840, 1320), pattern(3, '通し', 540, 1080), pattern(4, '夜勤', 1320, 1740)],
    });
    render(<StatusBar hasRoster={false} cost="loading" costLocked={false} onCost={vi.fn()} />);
    const items = screen.getAllByRole('listitem');
    expect(items.map((i) => i.textContent)).toEqual([
      '早早番 9:00〜17:00',
      '遅遅番 14:00〜22:00',
      '通通し 9:00〜18:00',
      '夜夜勤 22:00〜翌5:00',
      '★いつもと違う時間（マスにカーソルを当てると時刻が出ます）',
      '休お休み',
      '休必ず休み',
      '休できれば休み',
      '時時間の希望',
    ]);
    expect(items[3]!.firstElementChild!.className).toBe(items[0]!.firstElementChild!.className);
    expect(screen.queryByRole('button')).not.toBeInTheDocument();
    expect(screen.getByText('マスをクリックすると、その場で直せます')).toBeInTheDocument();
  });

  it.each([
    [12345, false, '予定人件費12,345円'],
    ['loading' as const, false, '予定人件費計算中…'],
    ['unavailable' as const, false, '予定人件費取得できませんでした'],
    [12345, true, '予定人件費🔒'],
  ])('reads the planned cost %s (locked %s) as %s', async (cost, locked, text) => {
    const onCost = vi.fn();
    render(<StatusBar hasRoster cost={cost} costLocked={locked} onCost={onCost} />);
    const button = screen.getByRole('button', { name: text });
    expect(button).toHaveAttribute('title', '押すと、人件費のめやすを開きます');
    await userEvent.click(button);
    expect(onCost).toHaveBeenCalledTimes(1);
  });

  // Each legend item 600 px wide in a legend area of 1000: one item fits, two do not.
  const sizes = (itemWidth: () => number) => {
    const widths = vi.spyOn(HTMLElement.prototype, 'offsetWidth', 'get').mockImplementation(function (this: HTMLElement) {
      return this.tagName === 'LI' ? itemWidth() : 60;
    });
    const room = vi.spyOn(Element.prototype, 'clientWidth', 'get').mockReturnValue(1000);
    return { room, restore: () => (widths.mockRestore(), room.mockRestore()) };
  };

  it('measures its legend at the frame after its items change, never at a drawing of the bar', async () => {
    useMonthStore.setState({ patterns: [] });
    const { room, restore } = sizes(() => (useMonthStore.getState().patterns.length > 0 ? 600 : 100));
    try {
      const { rerender } = render(<StatusBar hasRoster cost="loading" costLocked={false} onCost={vi.fn()} />);
      await waitFor(() => expect(room).toHaveBeenCalled());
      expect(screen.queryByRole('button', { name: '色の説明の続きを見る' })).not.toBeInTheDocument();
      const first = room.mock.calls.length;
      for (const cost of [100, 200, 300]) rerender(<StatusBar hasRoster cost={cost} costLocked={false} onCost={vi.fn()} />);
      act(() => useMonthStore.setState({ patterns: [pattern(1, '早番', 540, 1020)] }));
      // Not read in the drawing that brought the new items in: that would lay the page out there and then.
      expect(room.mock.calls.length).toBe(first);
      expect(await screen.findByRole('button', { name: '色の説明の続きを見る' })).toBeInTheDocument();
      expect(room.mock.calls.length).toBe(first + 1);
    } finally {
      restore();
    }
  });

  it('measures its legend again once the typeface has arrived', async () => {
    useMonthStore.setState({ patterns: [] });
    const fonts = new EventTarget();
    Object.defineProperty(document, 'fonts', { value: fonts, configurable: true });
    let wide = 100;
    const { room, restore } = sizes(() => wide);
    try {
      render(<StatusBar hasRoster cost="loading" costLocked={false} onCost={vi.fn()} />);
      await waitFor(() => expect(room).toHaveBeenCalled());
      expect(screen.queryByRole('button', { name: '色の説明の続きを見る' })).not.toBeInTheDocument();
      wide = 600;
      act(() => void fonts.dispatchEvent(new Event('loadingdone')));
      expect(screen.getByRole('button', { name: '色の説明の続きを見る' })).toBeInTheDocument();
    } finally {
      restore();
      delete (document as { fonts?: unknown }).fonts;
    }
  });

  it('shows one page of whole items at a time, turned by its button, the wheel and the keys', async () => {
    useMonthStore.setState({ patterns: [pattern(1, '早番', 540, 1020)] });
    const { restore } = sizes(() => 600);
    try {
      render(<StatusBar hasRoster cost="loading" costLocked={false} onCost={vi.fn()} />);
      const shown = () => screen.getAllByRole('listitem').filter((item) => !item.className.includes('away')).map((item) => item.textContent);
      const more = await screen.findByRole('button', { name: '色の説明の続きを見る' });
      expect(shown()).toEqual(['早早番 9:00〜17:00']);
      await userEvent.click(more);
      expect(shown()).toEqual(['★いつもと違う時間（マスにカーソルを当てると時刻が出ます）']);
      const list = screen.getByRole('list', { name: '色の説明' });
      act(() => void list.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true })));
      expect(shown()).toEqual(['時時間の希望']);
      await userEvent.click(screen.getByRole('button', { name: '色の説明のはじめに戻る' }));
      expect(shown()).toEqual(['早早番 9:00〜17:00']);
      act(() => void list.dispatchEvent(new WheelEvent('wheel', { deltaY: 100, bubbles: true })));
      expect(shown()).toEqual(['★いつもと違う時間（マスにカーソルを当てると時刻が出ます）']);
    } finally {
      restore();
    }
  });
});

describe('legendPages', () => {
  it.each([
    // All fit: one page, and no room kept for the button.
    [[100, 100, 100], 340, 60, [0]],
    // Beside the button two fit on a page; the last page takes what is left.
    [[100, 100, 100, 100, 100], 320, 60, [0, 2, 4]],
    // A pixel short of all three (two gaps between them, none at the ends): pages.
    [[100, 100, 100], 339, 60, [0, 2]],
    // An item wider than the room still shows, on a page of its own.
    [[50, 500, 50], 300, 60, [0, 1, 2]],
  ])('pages %j in %d px with %d for the button: %j', (widths, room, reserve, pages) => {
    expect(legendPages(widths, 20, room, reserve)).toEqual(pages);
  });
});
