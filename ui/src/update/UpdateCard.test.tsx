import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { UpdateState } from '../api/types';
import { installFakeBridge } from '../test/fakeBridge';
import { UpdateCard } from './UpdateCard';

const state = (change: Partial<UpdateState> = {}): UpdateState => ({
  current: '1.3.0',
  checkOn: true,
  lastChecked: '2026-03-05',
  found: '',
  shouldCheck: false,
  canInstall: true,
  blocked: '',
  ...change,
});

describe('the update card', () => {
  it('shows no install part without a found version, whatever blocks it', async () => {
    installFakeBridge({ update_state: state({ canInstall: false, blocked: 'not_installed' }) });
    render(<UpdateCard />);
    expect(await screen.findByText('最後に確かめた日：2026年3月5日')).toBeInTheDocument();
    expect(screen.getByText('いまお使いの版：1.3.0')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'いまのうちに新しくする' })).toBeNull();
    expect(screen.queryByText(/アプリケーション/)).toBeNull();
  });

  it('says why a found version cannot be installed here and keeps the button off', async () => {
    installFakeBridge({ update_state: state({ found: '1.4.0', canInstall: false, blocked: 'not_installed' }) });
    render(<UpdateCard />);
    expect(await screen.findByText('新しい版があります（1.4.0）。')).toBeInTheDocument();
    expect(screen.getByText(/^このアプリを「アプリケーション」フォルダに移してから/)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'いまのうちに新しくする' })).toBeDisabled();
  });

  it.each([
    ['install_failed', '新しくできませんでした。いまお使いの版は、そのままお使いいただけます。'],
    ['no_update', 'いまお使いのものが、いちばん新しい版です。'],
  ])('words the answer %s of an installation from the card', async (reply, message) => {
    installFakeBridge({ update_state: state({ found: '1.4.0' }), apply_update: reply });
    render(<UpdateCard />);
    fireEvent.click(await screen.findByRole('button', { name: 'いまのうちに新しくする' }));
    expect(await screen.findByRole('status')).toHaveTextContent(message);
    expect(screen.getByRole('button', { name: 'いまのうちに新しくする' })).toBeEnabled();
  });

  it('turns the daily check off and shows what is stored, and a date it cannot read as nothing', async () => {
    let on = true;
    const bridge = installFakeBridge({
      update_state: () => state({ checkOn: on, lastChecked: 'unknown' }),
      set_update_check: (args) => {
        on = args.on;
        return null;
      },
    });
    render(<UpdateCard />);
    const box = await screen.findByRole('checkbox', { name: '開いたときに、新しい版へ入れ替える' });
    expect(screen.getByText('最後に確かめた日：')).toBeInTheDocument();
    fireEvent.click(box);
    await screen.findByRole('checkbox', { checked: false });
    expect(bridge.argsOf('set_update_check')).toEqual([{ on: false }]);
  });
});
