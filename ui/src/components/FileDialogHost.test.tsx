import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { openFileDialog, saveFileDialog } from '../api/dialogs';
import { installFakeBridge } from '../test/fakeBridge';
import { FileDialogHost } from './FileDialogHost';

describe('file dialogs', () => {
  it('in the window ask the program for its own dialog', async () => {
    const fake = installFakeBridge({}, 'window');
    fake.dialogAnswer = '/home/a/2027年1月シフト表.pdf';
    const filters = [{ name: 'PDF', extensions: ['pdf'] }];
    await expect(saveFileDialog({ defaultPath: '2027年1月シフト表.pdf', filters })).resolves.toBe('/home/a/2027年1月シフト表.pdf');
    fake.dialogAnswer = null;
    await expect(openFileDialog({ filters })).resolves.toBeNull();
    expect(fake.calls).toEqual([
      { name: 'service:dialog', args: { kind: 'save', defaultPath: '2027年1月シフト表.pdf', filters } },
      { name: 'service:dialog', args: { kind: 'open', defaultPath: '', filters } },
    ]);
  });

  it('in the browser draw a path field holding the suggested name', async () => {
    installFakeBridge({}, 'browser');
    render(<FileDialogHost />);
    const chosen = saveFileDialog({ defaultPath: '2027年1月シフト表.xlsx', filters: [{ name: 'Excel', extensions: ['xlsx'] }] });
    const field = await screen.findByRole('textbox');
    expect(field).toHaveValue('2027年1月シフト表.xlsx');

    // A bare name has no folder: the page cannot know where the user means.
    fireEvent.click(screen.getByRole('button', { name: '保存する' }));
    expect(screen.getByRole('alert')).toHaveTextContent('「/」からはじまる');

    fireEvent.change(field, { target: { value: '/tmp/out.pdf' } });
    fireEvent.click(screen.getByRole('button', { name: '保存する' }));
    expect(screen.getByRole('alert')).toHaveTextContent('「.xlsx」で終わる');

    fireEvent.change(field, { target: { value: ' /tmp/2027年1月シフト表.xlsx ' } });
    fireEvent.submit(field);
    await expect(chosen).resolves.toBe('/tmp/2027年1月シフト表.xlsx');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('in the browser answer nothing when cancelled', async () => {
    installFakeBridge({}, 'browser');
    render(<FileDialogHost />);
    const chosen = openFileDialog({ filters: [{ name: 'ネモリカのデータ', extensions: ['nmrbk'] }] });
    await screen.findByRole('dialog', { name: 'ファイルを選ぶ' });
    fireEvent.click(screen.getByRole('button', { name: 'やめる' }));
    await expect(chosen).resolves.toBeNull();
  });
});
