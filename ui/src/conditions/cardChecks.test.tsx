import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { fails, installFakeBridge } from '../test/fakeBridge';
import { checkPatternRow, PatternsCard } from './PatternsCard';
import { RolesCard } from './RolesCard';
import { checkOpenHours } from './StoreCard';
import { seedStores } from './testStores';

beforeEach(() => seedStores());

describe('opening hours as typed', () => {
  it.each([
    ['9:00', '翌1:00', { from: 540, to: 1500 }],
    ['', ' ', { from: null, to: null }],
    ['9:00', '9:00', '終わりの時間が、始まりの時間より前になっています'],
    ['9時', '18:00', '時間の形が違います（例 9:00）'],
  ])('%s to %s', (from, to, expected) => {
    expect(checkOpenHours(from, to)).toEqual(expected);
  });
});

describe('a pattern row', () => {
  const row = { id: 4, name: ' 早番 ', from: '9:00', to: '18:00', brk: '' };
  it.each([
    ['an empty break saves 0, the name trimmed', row, { id: 4, name: '早番', startMin: 540, endMin: 1080, breakMin: 0 }],
    ['a blank name', { ...row, name: '\u3000' }, '名前を入れてください'],
    ['a time of another shape', { ...row, to: '18' }, '時間の形が違います（例 9:00）'],
    ['an end before the start', { ...row, to: '8:00' }, '終わりの時間が、始まりの時間より前になっています'],
    ['a break of 45.5', { ...row, brk: '45.5' }, '分の数だけを入れてください（例 45）'],
    ['a break of -5', { ...row, brk: '-5' }, '分の数だけを入れてください（例 45）'],
  ])('%s', (_, input, expected) => {
    expect(checkPatternRow(input)).toEqual(expected);
  });

  it('is saved on leaving a field even unchanged, and a refusal of the core shows in the red line', async () => {
    const fake = installFakeBridge({ save_pattern: fails('指定済みの休憩が新しい勤務時間に収まりません。'), list_patterns: [] });
    render(<PatternsCard onSaved={() => undefined} />);
    await userEvent.click(screen.getByRole('textbox', { name: '早番のおわり' }));
    await userEvent.tab();
    expect(fake.argsOf('save_pattern')).toEqual([{ pattern: { id: 1, name: '早番', startMin: 540, endMin: 1080, breakMin: 60 } }]);
    expect(await screen.findByRole('alert')).toHaveTextContent('指定済みの休憩が新しい勤務時間に収まりません。');
  });

  it('being deleted says how many duties turn into own times, and counts 0 when that cannot be asked', async () => {
    installFakeBridge({ pattern_in_use: 12 });
    render(<PatternsCard onSaved={() => undefined} />);
    await userEvent.click(screen.getByRole('button', { name: '早番を消す' }));
    await waitFor(() => expect(screen.getByRole('dialog')).toHaveTextContent('入っている勤務 12件 は「いつもと違う時間」に変わります'));
    await userEvent.click(screen.getByRole('button', { name: 'やめる' }));
    installFakeBridge({ pattern_in_use: fails('ほかの操作が終わるのを待っています。') });
    await userEvent.click(screen.getByRole('button', { name: '遅番を消す' }));
    await waitFor(() => expect(screen.getByRole('dialog')).toHaveTextContent('「遅番」を消します。'));
    expect(screen.getByRole('dialog')).not.toHaveTextContent('入っている勤務');
  });
});

describe('RolesCard', () => {
  const usage = { staff: 3, needs: 0, dayNeeds: 0, coverage: 0 };

  it('puts a blanked name back without a command, and only informs when a used role is removed', async () => {
    const fake = installFakeBridge({ role_usage: ({ id }) => (id === 1 ? usage : { staff: 0, needs: 0, dayNeeds: 0, coverage: 0 }) });
    render(<RolesCard onSaved={() => undefined} />);
    await waitFor(() => expect(screen.getByText('スタッフ3人')).toBeInTheDocument());
    const name = screen.getByRole('textbox', { name: 'ホールの名前' });
    await userEvent.clear(name);
    await userEvent.tab();
    expect(name).toHaveValue('ホール');
    expect(fake.argsOf('rename_role')).toEqual([]);

    await userEvent.click(screen.getByRole('button', { name: 'ホールを消す' }));
    const dialog = screen.getByRole('dialog');
    expect(dialog).toHaveTextContent('「ホール」はスタッフ3人で使われています。');
    expect(screen.getAllByRole('button', { name: '閉じる' }).filter((b) => b.textContent === '閉じる')).toHaveLength(2);
  });
});
