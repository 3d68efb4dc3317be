import { act, render, screen } from '@testing-library/react';
import { Suspense, type ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import { texts } from '../lib/texts';
import { screenIn } from './screens';

// A screen's file as a test holds it: read when the test says.
function heldFile() {
  let settle: { ok: () => void; fail: (error: unknown) => void } | null = null;
  let reads = 0;
  const Shown = ({ name }: { name: string }) => <p>{name}の画面</p>;
  const load = () => {
    reads += 1;
    return new Promise<typeof Shown>((resolve, reject) => {
      settle = { ok: () => resolve(Shown), fail: reject };
    });
  };
  return { load, reads: () => reads, ok: () => act(async () => settle!.ok()), fail: (error: unknown) => act(async () => settle!.fail(error)) };
}

// Drawn inside an awaited act, as a screen that waits for its file must be.
const drawn = async (node: ReactNode) => {
  let shown: ReturnType<typeof render> | null = null;
  await act(async () => {
    shown = render(<Suspense fallback={<p>待っています</p>}>{node}</Suspense>);
  });
  return shown!;
};

describe('screens read in files of their own', () => {
  it('draws a screen read beforehand at once, and one asked for first once its file is in, reading each file once', async () => {
    const early = heldFile();
    const Early = screenIn(early.load);
    const reading = Early.read();
    await early.ok();
    await reading;
    // No stand-in, not even for the first drawing.
    await drawn(<Early name="スタッフ" />);
    expect(screen.getByText('スタッフの画面')).toBeInTheDocument();
    expect(screen.queryByText('待っています')).not.toBeInTheDocument();

    const late = heldFile();
    const Late = screenIn(late.load);
    await drawn(<Late name="設定" />);
    expect(screen.getByText('待っています')).toBeInTheDocument();
    void Late.read();
    await late.ok();
    expect(await screen.findByText('設定の画面')).toBeInTheDocument();
    expect([early.reads(), late.reads()]).toEqual([1, 1]);
  });

  it('says in its place why a screen is empty when its file could not be read', async () => {
    const file = heldFile();
    const Screen = screenIn(file.load);
    await drawn(<Screen name="勤務の記録" />);
    await file.fail(new TypeError('Failed to fetch dynamically imported module'));
    expect(await screen.findByRole('alert')).toHaveTextContent(texts.err.unknown);
    expect(screen.queryByText('待っています')).not.toBeInTheDocument();
  });
});
