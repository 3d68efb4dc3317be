import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useRecordsStore } from '../state/recordsStore';
import { fails, installFakeBridge } from '../test/fakeBridge';
import { PinDialog } from './PinDialog';

afterEach(() => useRecordsStore.getState().lock());

describe('the PIN dialog', () => {
  it('checks the PIN as typed, spaces and all, and empties the field when it is wrong', async () => {
    const bridge = installFakeBridge({ check_pin: ({ pin }) => pin === '1234 ' });
    const onOk = vi.fn();
    render(<PinDialog onOk={onOk} onClose={() => undefined} />);
    const field = screen.getByLabelText('暗証番号');
    expect(field).toHaveFocus();
    expect(screen.getByRole('button', { name: '開く' })).toBeDisabled();

    fireEvent.change(field, { target: { value: '1234' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(await screen.findByRole('alert')).toHaveTextContent('暗証番号が違います');
    expect(field).toHaveValue('');
    fireEvent.change(field, { target: { value: '1' } });
    expect(screen.queryByRole('alert')).toBeNull();

    fireEvent.change(field, { target: { value: '1234 ' } });
    fireEvent.click(screen.getByRole('button', { name: '開く' }));
    await vi.waitFor(() => expect(onOk).toHaveBeenCalledOnce());
    expect(bridge.argsOf('check_pin')).toEqual([{ pin: '1234' }, { pin: '1234 ' }]);
    expect(useRecordsStore.getState().isUnlocked()).toBe(true);
  });

  it('says why when the check itself fails, and keeps the amounts shut', async () => {
    installFakeBridge({ check_pin: fails('database is locked') });
    render(<PinDialog onOk={() => undefined} onClose={() => undefined} />);
    fireEvent.change(screen.getByLabelText('暗証番号'), { target: { value: '1234' } });
    fireEvent.click(screen.getByRole('button', { name: '開く' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('いま処理中のようです');
    expect(useRecordsStore.getState().isUnlocked()).toBe(false);
  });
});
