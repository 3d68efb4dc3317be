import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { NeedCell } from '../api/types';
import { useMonthStore } from '../state/monthStore';
import { fails, installFakeBridge } from '../test/fakeBridge';
import { CalendarCard } from './CalendarCard';
import { NeedsCard } from './NeedsCard';
import { needCount } from './NeedTable';
import { seedStores, testPatterns } from './testStores';

const stored: Record<string, NeedCell[]> = {
  normal: [{ roleId: 1, patternId: 1, count: 2 }],
  busy: [{ roleId: 1, patternId: 1, count: 4 }],
};
const field = (name: string) => screen.getByRole('textbox', { name });

async function typeCount(name: string, text: string) {
  await userEvent.clear(field(name));
  await userEvent.type(field(name), text);
}

beforeEach(() => seedStores());

describe('NeedTable counts', () => {
  it.each([
    ['150', 99],
    ['-3', 0],
    ['2.7', 2],
    ['abc', 0],
    ['', 0],
    ['7', 7],
  ])('"%s" counts %i', (text, count) => {
    expect(needCount(text)).toBe(count);
  });
});

describe('NeedsCard', () => {
  it('saves the shown kind before switching, and the toast follows only a save that landed', async () => {
    const fake = installFakeBridge({ get_needs: ({ dayKind }) => stored[dayKind] ?? [], save_needs: null });
    const onSaved = vi.fn();
    render(<NeedsCard onSaved={onSaved} />);
    await waitFor(() => expect(field('ホール・早番')).toHaveValue('2'));
    await typeCount('キッチン・遅番', '3');
    await userEvent.click(screen.getByRole('button', { name: '忙しい日' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(fake.argsOf('save_needs')).toEqual([
      {
        dayKind: 'normal',
        cells: [
          { roleId: 1, patternId: 1, count: 2 },
          { roleId: 2, patternId: 2, count: 3 },
        ],
      },
    ]);
    await waitFor(() => expect(field('ホール・早番')).toHaveValue('4'));
    expect(screen.getByRole('button', { name: '忙しい日' })).toHaveAttribute('aria-pressed', 'true');
  });

  it('a failed save keeps the edits and the kind, says why, and shows no toast', async () => {
    installFakeBridge({ get_needs: ({ dayKind }) => stored[dayKind] ?? [], save_needs: fails('指定された相手が見つかりませんでした。') });
    const onSaved = vi.fn();
    render(<NeedsCard onSaved={onSaved} />);
    await waitFor(() => expect(field('ホール・早番')).toHaveValue('2'));
    await typeCount('ホール・早番', '5');
    await userEvent.click(screen.getByRole('button', { name: '保存する' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('指定された相手が見つかりませんでした。');
    await userEvent.click(screen.getByRole('button', { name: 'ひまな日' }));
    expect(screen.getByRole('button', { name: 'ふつうの日' })).toHaveAttribute('aria-pressed', 'true');
    expect(field('ホール・早番')).toHaveValue('5');
    expect(onSaved).not.toHaveBeenCalled();
  });

  it('when the patterns change under unsaved edits, a failed save keeps them instead of reloading', async () => {
    const fake = installFakeBridge({ get_needs: ({ dayKind }) => stored[dayKind] ?? [], save_needs: fails('ディスクがいっぱいです。') });
    const onSaved = vi.fn();
    render(<NeedsCard onSaved={onSaved} />);
    await waitFor(() => expect(field('ホール・早番')).toHaveValue('2'));
    await typeCount('キッチン・早番', '6');
    const added = { id: 9, name: '通し', startMin: 600, endMin: 1320, breakMin: 60, sortOrder: 3 };
    act(() => useMonthStore.setState({ patterns: [...testPatterns, added] }));
    expect(await screen.findByRole('alert')).toHaveTextContent('ディスクがいっぱいです。');
    expect(fake.argsOf('save_needs')).toHaveLength(1);
    expect(fake.argsOf('get_needs')).toHaveLength(1);
    expect(field('キッチン・早番')).toHaveValue('6');
    expect(field('キッチン・通し')).toHaveValue('0');
    expect(onSaved).not.toHaveBeenCalled();
  });

  it('when the patterns change under unsaved edits, saves them first, then reloads', async () => {
    const fake = installFakeBridge({ get_needs: ({ dayKind }) => stored[dayKind] ?? [], save_needs: null });
    const onSaved = vi.fn();
    render(<NeedsCard onSaved={onSaved} />);
    await waitFor(() => expect(field('ホール・早番')).toHaveValue('2'));
    await typeCount('キッチン・遅番', '1');
    await typeCount('キッチン・早番', '2');
    act(() => useMonthStore.setState({ patterns: [testPatterns[0]!] }));
    await waitFor(() => expect(fake.argsOf('get_needs')).toHaveLength(2));
    expect(fake.argsOf('save_needs')).toEqual([
      {
        dayKind: 'normal',
        cells: [
          { roleId: 1, patternId: 1, count: 2 },
          { roleId: 2, patternId: 2, count: 1 },
          { roleId: 2, patternId: 1, count: 2 },
        ],
      },
    ]);
    expect(onSaved).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(field('キッチン・早番')).toHaveValue('0'));
  });
});

describe('CalendarCard', () => {
  const pick = async (day: RegExp) => userEvent.click(screen.getByRole('button', { name: day }));

  it('a failed save of the day keeps its cells, says why and shows no toast', async () => {
    installFakeBridge({
      get_need_override: [],
      get_needs: ({ dayKind }) => stored[dayKind] ?? [],
      save_need_override: fails('ほかの操作が終わるのを待っています。'),
    });
    const onSaved = vi.fn();
    render(<CalendarCard onSaved={onSaved} />);
    await pick(/^1月5日（火）/);
    await waitFor(() => expect(field('ホール・早番')).toHaveValue('2'));
    await typeCount('ホール・早番', '3');
    await userEvent.click(screen.getByRole('button', { name: '保存する' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('ほかの操作が終わるのを待っています。');
    expect(field('ホール・早番')).toHaveValue('3');
    expect(onSaved).not.toHaveBeenCalled();
  });

  it('a failed change of the day kind says why and shows no toast', async () => {
    installFakeBridge({ get_need_override: [], get_needs: [], save_calendar_day: fails('ほかの操作が終わるのを待っています。') });
    const onSaved = vi.fn();
    render(<CalendarCard onSaved={onSaved} />);
    await pick(/^1月6日（水）/);
    await userEvent.click(screen.getByRole('button', { name: '忙しい日' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('ほかの操作が終わるのを待っています。');
    expect(onSaved).not.toHaveBeenCalled();
  });

  it('an "open" day without its own cells shows the usual needs; a closed day shows none and keeps none', async () => {
    useMonthStore.setState({
      calendar: [
        { date: '2027-01-03', kind: 'open', note: '' },
        { date: '2027-01-04', kind: 'closed', note: '棚卸し' },
      ],
    });
    const fake = installFakeBridge({
      get_need_override: [],
      get_needs: ({ dayKind }) => stored[dayKind] ?? [],
      save_need_override: null,
      list_calendar: [],
      list_wishes: [],
    });
    render(<CalendarCard onSaved={() => undefined} />);
    // Sunday the 3rd is not an open weekday, but the calendar opens it.
    await pick(/^1月3日（日） 特別営業日/);
    await waitFor(() => expect(field('ホール・早番')).toHaveValue('2'));
    expect(fake.argsOf('get_needs')).toEqual([{ dayKind: 'normal' }]);
    await pick(/^1月4日（月） 臨時休業/);
    await waitFor(() => expect(field('ホール・早番')).toHaveValue('0'));
    expect(screen.getByRole('textbox', { name: 'メモ' })).toHaveValue('棚卸し');
    await userEvent.click(screen.getByRole('button', { name: 'ふだんどおりに戻す' }));
    expect(fake.argsOf('save_need_override')).toEqual([{ date: '2027-01-04', cells: [] }]);
    expect(fake.argsOf('get_needs')).toHaveLength(1);
    expect(field('ホール・早番')).toHaveValue('0');
    // Sunday the 10th, an ordinary Sunday, shows as a day off of the week.
    expect(screen.getByRole('button', { name: /^1月10日（日） 休み$/ })).toBeInTheDocument();
  });

  it('a typed 0 stays in the day cells, unlike the usual needs', async () => {
    const fake = installFakeBridge({ get_need_override: [], get_needs: ({ dayKind }) => stored[dayKind] ?? [], save_need_override: null });
    render(<CalendarCard onSaved={() => undefined} />);
    await pick(/^1月5日（火）/);
    await waitFor(() => expect(field('ホール・早番')).toHaveValue('2'));
    fireEvent.change(field('ホール・早番'), { target: { value: '0' } });
    await userEvent.click(screen.getByRole('button', { name: '保存する' }));
    expect(fake.argsOf('save_need_override')).toEqual([{ date: '2027-01-05', cells: [{ roleId: 1, patternId: 1, count: 0 }] }]);
  });
});
