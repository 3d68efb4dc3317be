import { act, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Toast } from './Toast';

function Host({ first }: { first: string }) {
  const [text, setText] = useState<string | null>(first);
  return (
    <>
      <button type="button" onClick={() => setText('気になるところが2つ増えました')}>
        next
      </button>
      <Toast text={text} onDone={() => setText(null)} />
    </>
  );
}

describe('Toast', () => {
  afterEach(() => vi.useRealTimers());

  it('shows a notice for 2.2 seconds, and a new notice starts the time again', () => {
    vi.useFakeTimers();
    render(<Host first="変えました" />);
    expect(screen.getByRole('status')).toHaveTextContent('変えました');
    act(() => vi.advanceTimersByTime(2000));
    act(() => screen.getByRole('button').click());
    act(() => vi.advanceTimersByTime(2000));
    expect(screen.getByRole('status')).toHaveTextContent('気になるところが2つ増えました');
    act(() => vi.advanceTimersByTime(200));
    expect(screen.queryByRole('status')).toBeNull();
  });
});
