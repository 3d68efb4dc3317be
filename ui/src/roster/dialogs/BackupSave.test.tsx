import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fails, installFakeBridge } from '../../test/fakeBridge';
import { useRosterStore } from '../../state/rosterStore';
import { printRoster } from './printRoster';
import { SavePrintDialog } from './SavePrintDialog';
import { ShiftBackupDialog } from './ShiftBackupDialog';
import { finding, seedWorld } from './testWorld';

const settle = () => act(async () => {});

beforeEach(seedWorld);
afterEach(() => vi.useRealTimers());

describe('ShiftBackupDialog', () => {
  function renderBackups(onDone = vi.fn(async () => undefined)) {
    const onClose = vi.fn();
    render(<ShiftBackupDialog year={2027} month={1} onDone={onDone} onClose={onClose} />);
    return { onClose, onDone };
  }

  it('says there is none yet for a month without copies', async () => {
    installFakeBridge({ list_shift_backups: [] });
    renderBackups();
    expect(screen.getByText('読んでいます…')).toBeInTheDocument();
    await waitFor(() =>
      expect(screen.getByRole('dialog', { name: '作り直す前のシフトに戻す' })).toHaveTextContent(
        'まだ控えがありません。シフトを作り直すと、その直前のものがここに残ります。',
      ),
    );
  });

  it('puts a copy back, reloads the month through the root and closes', async () => {
    const bridge = installFakeBridge({
      list_shift_backups: [
        { id: 7, year: 2027, month: 1, createdAt: '2026-12-20_1015', note: 'シフトを作る', rows: 48 },
        { id: 5, year: 2027, month: 1, createdAt: '2026-12-19_0900', note: '先月をもとに作る', rows: 40 },
      ],
      restore_shift_backup: null,
    });
    const { onClose, onDone } = renderBackups();
    const dialog = screen.getByRole('dialog');
    await waitFor(() => expect(dialog).toHaveTextContent('シフトを作る の直前'));
    expect(dialog).toHaveTextContent('2026-12-20_1015　48件', { normalizeWhitespace: false });
    fireEvent.click(screen.getAllByRole('button', { name: 'これに戻す' })[1]!);
    expect(screen.getAllByRole('button', { name: 'これに戻す' })[0]).toBeDisabled();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(bridge.argsOf('restore_shift_backup')).toEqual([{ backupId: 5 }]);
    expect(onDone).toHaveBeenCalled();
  });

  it('stays open with the message when the restore fails', async () => {
    installFakeBridge({
      list_shift_backups: [{ id: 7, year: 2027, month: 1, createdAt: '2026-12-20_1015', note: 'シフトを作る', rows: 48 }],
      restore_shift_backup: fails('その控えは見つかりません'),
    });
    const { onClose, onDone } = renderBackups();
    fireEvent.click(await screen.findByRole('button', { name: 'これに戻す' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('その控えは見つかりません');
    expect(onDone).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    await waitFor(() => expect(screen.getByRole('button', { name: 'これに戻す' })).toBeEnabled());
  });
});

describe('SavePrintDialog', () => {
  const withRoster = () =>
    useRosterStore.setState({
      assignments: new Map([['1#2027-01-02', { staffId: 1, date: '2027-01-02', kind: 'rest', patternId: null, fromMin: null, toMin: null, breakMin: null }]]),
    });

  function renderSave() {
    const onClose = vi.fn();
    const onSeeConcerns = vi.fn();
    render(<SavePrintDialog onClose={onClose} onSeeConcerns={onSeeConcerns} />);
    return { onClose, onSeeConcerns };
  }

  const choices = () => ['画像で保存する', 'PDFで保存する', 'Excelで書き出す', '印刷する'].map((name) => screen.getByRole('button', { name: new RegExp(name) }));
  // The choices open once the preview has come.
  const previewShown = () => waitFor(() => expect(document.querySelector('img')).toHaveAttribute('src', 'data:image/png;base64,AAAA'));

  it('refuses everything while the month has no roster', async () => {
    const bridge = installFakeBridge({ preview_shift: 'data:image/png;base64,AAAA' });
    renderSave();
    await settle();
    expect(screen.getByRole('alert')).toHaveTextContent('まだシフトを作っていません');
    expect(bridge.calls).toEqual([]);
    for (const choice of choices()) expect(choice).toBeDisabled();
  });

  it('shows the preview and offers the four ways out', async () => {
    withRoster();
    installFakeBridge({ preview_shift: 'data:image/png;base64,AAAA' });
    renderSave();
    expect(screen.getByText('できあがりを読み込んでいます')).toBeInTheDocument();
    await previewShown();
    for (const choice of choices()) expect(choice).toBeEnabled();
  });

  it('keeps everything disabled when the preview fails', async () => {
    withRoster();
    installFakeBridge({ preview_shift: fails('disk full') });
    renderSave();
    expect(await screen.findByRole('alert')).toHaveTextContent('パソコンの空き容量が足りないようです');
    expect(screen.queryByText('できあがりを読み込んでいます')).toBeNull();
    for (const choice of choices()) expect(choice).toBeDisabled();
  });

  it.each([
    ['PDFで保存する', 'pdf', '2027年1月シフト表.pdf', { name: 'PDF', extensions: ['pdf'] }],
    ['Excelで書き出す', 'excel', '2027年1月シフト表.xlsx', { name: 'Excel', extensions: ['xlsx'] }],
    ['画像で保存する', 'png', '2027年1月シフト表.png', { name: 'PNG', extensions: ['png'] }],
  ])('%s asks where with the month as the file name and writes there', async (button, kind, defaultPath, filter) => {
    withRoster();
    const bridge = installFakeBridge({ preview_shift: 'data:image/png;base64,AAAA', export_shift: 1234 });
    bridge.dialogAnswer = `/home/shop/${defaultPath}`;
    renderSave();
    await previewShown();
    fireEvent.click(screen.getByRole('button', { name: new RegExp(button) }));
    expect(await screen.findByRole('status')).toHaveTextContent('✓ 保存しました');
    expect(bridge.argsOf('service:dialog' as never)).toEqual([{ kind: 'save', defaultPath, filters: [filter] }]);
    expect(bridge.argsOf('export_shift')).toEqual([{ year: 2027, month: 1, kind, path: `/home/shop/${defaultPath}` }]);
  });

  it('writes nothing when the save dialog is cancelled, and holds the choices while it is open', async () => {
    withRoster();
    let answer: (path: string | null) => void = () => undefined;
    const bridge = installFakeBridge({ preview_shift: 'data:image/png;base64,AAAA', export_shift: 1 });
    const { onClose } = renderSave();
    await previewShown();
    // The window's file dialog answers when the test says so.
    const { useTransportForTests } = await import('../../api/bridge');
    useTransportForTests({
      face: 'window',
      command: async () => ({ ok: true, value: null }),
      service: () => new Promise((resolve) => (answer = (path) => resolve({ ok: true, value: path }))),
    });
    fireEvent.click(screen.getByRole('button', { name: /PDFで保存する/ }));
    await waitFor(() => {
      for (const choice of choices()) expect(choice).toBeDisabled();
    });
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
    answer(null);
    expect(await screen.findByRole('status')).toHaveTextContent('✓ やめました');
    expect(bridge.argsOf('export_shift')).toEqual([]);
  });

  it('says when the place cannot be written to and stays open', async () => {
    withRoster();
    const bridge = installFakeBridge({ preview_shift: 'data:image/png;base64,AAAA', export_shift: fails('その場所には書き込めません。別の場所を選んでください。') });
    bridge.dialogAnswer = '/root/x.pdf';
    renderSave();
    await previewShown();
    fireEvent.click(screen.getByRole('button', { name: /PDFで保存する/ }));
    expect(await screen.findByRole('alert')).toHaveTextContent('その場所には書き込めません。別の場所を選んでください。');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('reminds of open concerns and offers to look at them first', async () => {
    withRoster();
    useRosterStore.setState({ concerns: [finding('days_gap', { staffId: 1, count: 10, count2: 15 })] });
    installFakeBridge({ preview_shift: 'data:image/png;base64,AAAA' });
    const { onClose, onSeeConcerns } = renderSave();
    await settle();
    expect(screen.getByText(/気になるところが1つあります/)).toHaveTextContent('⚠ 気になるところが1つあります');
    fireEvent.click(screen.getByRole('button', { name: '先に見る' }));
    expect(onClose).toHaveBeenCalled();
    expect(onSeeConcerns).toHaveBeenCalled();
  });

  it.each([
    ['dismissed', true],
    ['set aside with このまま保存する', false],
  ])('shows no reminder once the concerns are %s', async (_, dismissed) => {
    withRoster();
    useRosterStore.setState({ concerns: [finding('days_gap', { staffId: 1, count: 10, count2: 15 })], dismissed });
    installFakeBridge({ preview_shift: 'data:image/png;base64,AAAA' });
    renderSave();
    await settle();
    if (!dismissed) fireEvent.click(screen.getByRole('button', { name: 'このまま保存する' }));
    expect(screen.queryByText(/気になるところが1つあります/)).toBeNull();
  });

  it('prints the roster from the print sheet and leaves nothing behind', async () => {
    vi.useFakeTimers();
    withRoster();
    const bridge = installFakeBridge({ preview_shift: 'data:image/png;base64,AAAA', shift_svg: '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><text>表</text></svg>' });
    let during: { sheet: string | undefined; printing: string | null } | null = null;
    const print = vi.spyOn(window, 'print').mockImplementation(() => {
      during = {
        sheet: document.getElementById('print-sheet')?.querySelector('svg')?.textContent ?? undefined,
        printing: document.documentElement.getAttribute('data-printing'),
      };
    });
    renderSave();
    await settle();
    fireEvent.click(screen.getByRole('button', { name: /印刷する/ }));
    await settle();
    expect(bridge.argsOf('shift_svg')).toEqual([{ year: 2027, month: 1 }]);
    // Busy ends once printing is scheduled, before the print itself.
    expect(screen.getByRole('button', { name: /印刷する/ })).toBeEnabled();
    expect(document.documentElement).toHaveAttribute('data-printing', 'on');
    await act(async () => vi.advanceTimersByTimeAsync(60));
    expect(print).toHaveBeenCalledTimes(1);
    expect(during).toEqual({ sheet: '表', printing: 'on' });
    window.dispatchEvent(new Event('afterprint'));
    expect(document.getElementById('print-sheet')).toBeNull();
    expect(document.documentElement).not.toHaveAttribute('data-printing');
    print.mockRestore();
  });
});

describe('printRoster', () => {
  it('cleans up 1.5 s after printing when no afterprint comes, and replaces a stale sheet', async () => {
    vi.useFakeTimers();
    const stale = document.createElement('div');
    stale.id = 'print-sheet';
    document.body.appendChild(stale);
    const print = vi.fn();
    printRoster('<svg xmlns="http://www.w3.org/2000/svg"></svg>', print);
    expect(document.querySelectorAll('#print-sheet')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(60);
    expect(print).toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1_499);
    expect(document.getElementById('print-sheet')).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(document.getElementById('print-sheet')).toBeNull();
    expect(document.documentElement).not.toHaveAttribute('data-printing');
  });
});
