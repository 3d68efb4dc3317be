import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { texts } from '../lib/texts';
import { useDialogOp } from './useDialogOp';

// An operation the test settles by hand.
function pending() {
  let settle!: { resolve: () => void; reject: (failure: unknown) => void };
  const promise = new Promise<void>((resolve, reject) => {
    settle = { resolve, reject };
  });
  return { promise, ...settle };
}

describe('useDialogOp', () => {
  it('works while the operation runs, sends it once however often it is asked, and closes when it is done', async () => {
    const op = pending();
    const runOp = vi.fn(() => op.promise);
    const onClose = vi.fn();
    const { result } = renderHook(() => useDialogOp(runOp, onClose));

    let first!: Promise<void>;
    act(() => {
      first = result.current.send('duty', { id: 1 });
      void result.current.send('duty', { id: 1 });
    });
    expect(result.current.working).toBe(true);
    expect(runOp).toHaveBeenCalledTimes(1);
    expect(runOp).toHaveBeenCalledWith('duty', { id: 1 });
    expect(onClose).not.toHaveBeenCalled();

    await act(async () => {
      op.resolve();
      await first;
    });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(result.current.working).toBe(false);
    expect(result.current.error).toBe('');
  });

  it('stays open with the sentence of a failure, clears it on the next send, and can send again', async () => {
    const runOp = vi.fn<(op: string, payload: unknown) => Promise<void>>().mockRejectedValueOnce('database is locked');
    const onClose = vi.fn();
    const { result } = renderHook(() => useDialogOp(runOp, onClose));

    await act(() => result.current.send('add_store', { name: '駅前店' }));
    expect(onClose).not.toHaveBeenCalled();
    expect(result.current.error).toBe(texts.err.busy);
    expect(result.current.working).toBe(false);

    const again = pending();
    runOp.mockReturnValueOnce(again.promise);
    act(() => {
      void result.current.send('add_store', { name: '駅前店' });
    });
    expect(result.current.error).toBe('');
    await act(async () => {
      again.resolve();
      await again.promise;
    });
    expect(runOp).toHaveBeenCalledTimes(2);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
