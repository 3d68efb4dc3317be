import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { ConfirmDialog } from './ConfirmDialog';
import { Modal } from './Modal';

function renderModal(props: Partial<Parameters<typeof Modal>[0]> = {}) {
  const onClose = vi.fn();
  const view = render(
    <Modal title="シフトを作る" onClose={onClose} footer={<button type="button">閉じるボタン</button>} {...props}>
      <p>なかみ</p>
      <input aria-label="入力" />
    </Modal>,
  );
  return { onClose, ...view };
}

describe('Modal', () => {
  it('shows the title, the content and the foot bar as one dialog', () => {
    renderModal();
    const dialog = screen.getByRole('dialog', { name: 'シフトを作る' });
    expect(dialog).toHaveTextContent('なかみ');
    expect(screen.getByRole('button', { name: '閉じるボタン' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '閉じる' })).toHaveTextContent('✕');
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
    ['the ✕ button', () => fireEvent.click(screen.getByRole('button', { name: '閉じる' }))],
    ['a press on the backdrop', () => fireEvent.mouseDown(screen.getByTestId('modal-backdrop'))],
  ])('closes with %s', (_, act) => {
    const { onClose } = renderModal();
    act();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
    ['the ✕ button', () => fireEvent.click(screen.getByRole('button', { name: '閉じる' }))],
    ['a press on the backdrop', () => fireEvent.mouseDown(screen.getByTestId('modal-backdrop'))],
  ])('stays open on %s while a command must finish', (_, act) => {
    const { onClose } = renderModal({ busy: true });
    act();
    expect(onClose).not.toHaveBeenCalled();
  });

  it('does not close on presses inside the panel or on other keys', async () => {
    const { onClose } = renderModal();
    fireEvent.mouseDown(screen.getByText('なかみ'));
    fireEvent.mouseDown(screen.getByRole('dialog'));
    await userEvent.type(screen.getByLabelText('入力'), 'abc{Enter}');
    expect(onClose).not.toHaveBeenCalled();
  });

  it('closes again once the command has finished', () => {
    const { onClose, rerender } = renderModal({ busy: true });
    fireEvent.keyDown(window, { key: 'Escape' });
    rerender(
      <Modal title="シフトを作る" onClose={onClose}>
        <p>なかみ</p>
      </Modal>,
    );
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('gives Escape to the innermost dialog only', () => {
    const outer = vi.fn();
    const inner = vi.fn();
    const { rerender } = render(
      <Modal title="外" onClose={outer}>
        <Modal title="内" onClose={inner}>
          <p>確認</p>
        </Modal>
      </Modal>,
    );
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(inner).toHaveBeenCalledTimes(1);
    expect(outer).not.toHaveBeenCalled();
    rerender(
      <Modal title="外" onClose={outer}>
        <p>フォーム</p>
      </Modal>,
    );
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(outer).toHaveBeenCalledTimes(1);
  });

  it('without its head bar (a working view) cannot be closed at all', () => {
    const { onClose } = renderModal({ hideHead: true });
    expect(screen.queryByRole('button', { name: '閉じる' })).toBeNull();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.mouseDown(screen.getByTestId('modal-backdrop'));
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('ConfirmDialog', () => {
  it('asks with the usual words and keeps the line breaks of its body', async () => {
    const onOk = vi.fn();
    const onCancel = vi.fn();
    render(<ConfirmDialog body={'一行目\n二行目'} onOk={onOk} onCancel={onCancel} />);
    expect(screen.getByRole('dialog', { name: '確かめてください' })).toHaveTextContent('一行目');
    expect(screen.getByText(/一行目/).textContent).toContain('一行目\n二行目');
    await userEvent.click(screen.getByRole('button', { name: 'この操作を続ける' }));
    expect(onOk).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole('button', { name: 'やめる' }));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onCancel).toHaveBeenCalledTimes(2);
  });

  it('shows text as text, never as markup', () => {
    render(<ConfirmDialog body={'<b>太字</b>'} okLabel="消す" danger onOk={() => {}} onCancel={() => {}} />);
    expect(screen.getByText('<b>太字</b>')).toBeInTheDocument();
    expect(document.querySelector('b')).toBeNull();
  });

  it('over another dialog takes Escape first, leaves the other open, and starts with OK focused', () => {
    const outer = vi.fn();
    const onCancel = vi.fn();
    const { rerender } = render(<Modal title="フォーム" onClose={outer}>{null}</Modal>);
    rerender(
      <Modal title="フォーム" onClose={outer}>
        <ConfirmDialog body="消しますか" okLabel="消す" danger onOk={() => {}} onCancel={onCancel} />
      </Modal>,
    );
    expect(screen.getByRole('button', { name: '消す' })).toHaveFocus();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(outer).not.toHaveBeenCalled();
  });
});
