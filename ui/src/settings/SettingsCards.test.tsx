import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Assignment, Finding, LegalSettings } from '../api/types';
import { testStore } from '../conditions/testStores';
import { page } from '../lib/page';
import { useMonthStore } from '../state/monthStore';
import { useRosterStore } from '../state/rosterStore';
import { installFakeBridge } from '../test/fakeBridge';
import { BackupCard } from './BackupCard';
import { LegalSettingsCard } from './LegalSettingsCard';
import { SettingsScreen } from './SettingsScreen';

const settings: LegalSettings = {
  dailyLimitMin: 480,
  weeklyLimitMin: 2400,
  specialWorkplace: false,
  weekStart: 0,
  holidayPerWeek: 1,
  legalHolidayWeekday: null,
  has36: true,
  otYearStartMonth: 4,
  specialClause: false,
  rateOvertime: 0.25,
  minorAge: 18,
  flexWork: false,
};

describe('the labour-law settings card', () => {
  it('saves nothing when nothing changed, and only the changed keys otherwise', async () => {
    const bridge = installFakeBridge({ get_legal_settings: settings, save_legal_settings: null });
    render(<LegalSettingsCard />);
    const save = await screen.findByRole('button', { name: '保存する' });
    fireEvent.click(save);
    expect(await screen.findByText('決まりごとを保存しました')).toBeInTheDocument();
    expect(bridge.argsOf('save_legal_settings')).toEqual([]);

    fireEvent.click(screen.getByLabelText('スタッフが9人までのお店（1週間 44時間）'));
    fireEvent.change(screen.getByLabelText('1日'), { target: { value: '７．５' } });
    fireEvent.click(save);
    await screen.findByText('決まりごとを保存しました');
    expect(bridge.argsOf('save_legal_settings')).toEqual([
      {
        pairs: [
          ['daily_limit_min', '450'],
          ['weekly_limit_min', '2640'],
          ['special_workplace', '1'],
        ],
      },
    ]);
    // Saved: the field shows the stored hours again, and a second save sends nothing.
    expect(screen.getByLabelText('1日')).toHaveValue('7.5');
    fireEvent.click(save);
    await screen.findByText('決まりごとを保存しました');
    expect(bridge.argsOf('save_legal_settings')).toHaveLength(1);
  });

  it('hides the agreement details without the agreement but keeps their values', async () => {
    const bridge = installFakeBridge({ get_legal_settings: settings, save_legal_settings: null });
    render(<LegalSettingsCard />);
    fireEvent.change(await screen.findByLabelText('1年を数えはじめる月'), { target: { value: '1' } });
    fireEvent.click(screen.getByLabelText('時間外の勤務についての届出（36協定）を出している'));
    expect(screen.queryByLabelText('1年を数えはじめる月')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '保存する' }));
    await screen.findByText('決まりごとを保存しました');
    expect(bridge.argsOf('save_legal_settings')).toEqual([
      {
        pairs: [
          ['has_36', '0'],
          ['ot_year_start_month', '1'],
        ],
      },
    ]);
  });
});

// A roster on screen whose labour-law report follows the stored night hours and weekly limit.
describe('a saved change of the labour-law settings', () => {
  const late: Finding = { kind: 'legal_minor_night', severity: 'error', staffId: 1, date: '2027-01-05' };
  const duty: Assignment = { staffId: 1, date: '2027-01-05', kind: 'rest', patternId: null, fromMin: null, toMin: null, breakMin: null };

  it.each<[string, () => ReactElement, () => void]>([
    ['on the labour-law card', () => <LegalSettingsCard />, () => fireEvent.change(screen.getByLabelText('1日'), { target: { value: '7' } })],
    ['of the night hours', () => <SettingsScreen />, () => fireEvent.change(screen.getByLabelText('夜の勤務のはじまり'), { target: { value: '21:00' } })],
  ])("reads the roster's findings again %s", async (_case, card, change) => {
    let stored = 0;
    installFakeBridge({
      get_legal_settings: settings,
      save_legal_settings: () => {
        stored += 1;
        return null;
      },
      list_assignments: [duty],
      diagnose_current: [],
      legal_report: () => ({ findings: stored > 0 ? [late] : [], month: [], avgDetail: [], flexSkipped: false, no36: false }),
    });
    useMonthStore.setState({ ...useMonthStore.getInitialState(), year: 2027, month: 1, store: testStore, loaded: true }, true);
    useRosterStore.setState(useRosterStore.getInitialState(), true);
    await useRosterStore.getState().loadMonth(2027, 1);
    render(card());
    // The labour-law card shows the stored daily limit once the settings are in.
    await screen.findByDisplayValue('8');
    change();
    fireEvent.click(screen.getAllByRole('button', { name: '保存する' })[0]!);
    await waitFor(() => expect(useRosterStore.getState().legal?.findings).toEqual([late]));
    expect(stored).toBe(1);
  });
});

describe('the backup card', () => {
  it('refuses a file that is not ours before asking anything more', async () => {
    const bridge = installFakeBridge(
      { list_auto_backups: [], check_backup: { kind: 'not_ours', version: 0, staff: 0, shifts: 0 } },
      'window',
    );
    bridge.dialogAnswer = '/tmp/note.txt';
    render(<BackupCard />);
    fireEvent.click(screen.getByRole('button', { name: 'データを元に戻す' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('このファイルは、ネモリカで保存したデータではないようです。');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(bridge.argsOf('restore_backup')).toEqual([]);
  });

  it('sends nothing when the save dialog is cancelled, and names the file when saved', async () => {
    const bridge = installFakeBridge(
      { list_auto_backups: [], backup_file_name: 'nemorika-2026-12-16.nmrbk', make_backup: null },
      'window',
    );
    render(<BackupCard />);
    fireEvent.click(screen.getByRole('button', { name: 'データを保存する' }));
    await waitFor(() => expect(bridge.calls.some((c) => c.name === 'service:dialog')).toBe(true));
    expect(bridge.argsOf('make_backup')).toEqual([]);

    bridge.dialogAnswer = '/media/usb/控え.nmrbk';
    fireEvent.click(screen.getByRole('button', { name: 'データを保存する' }));
    expect(await screen.findByText('データを保存しました（控え.nmrbk）')).toBeInTheDocument();
    expect(bridge.argsOf('make_backup')).toEqual([{ path: '/media/usb/控え.nmrbk' }]);
  });

  it('lists automatic copies with their date and size, and asks before restoring one', async () => {
    installFakeBridge({
      list_auto_backups: [
        { path: '/d/backup/auto-2026-12-16_0905-before-restore.nmrbk', madeAt: '2026-12-16_0905-before-restore', bytes: 1_572_864, auto: true },
      ],
      check_backup: { kind: 'ok', version: 14, staff: 4, shifts: 88 },
    });
    render(<BackupCard />);
    expect(await screen.findByText('2026年12月16日 09:05（元に戻す直前）')).toBeInTheDocument();
    expect(screen.getByText('1.5 メガバイト')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'この日に戻す' }));
    const dialog = await screen.findByRole('dialog', { name: '本当に元に戻しますか' });
    expect(dialog).toHaveTextContent(
      '2026年12月16日 09:05（元に戻す直前） に保存したデータに戻します。スタッフ 4人 ／ 入っているシフト 88件',
    );
  });

  describe('after a restore', () => {
    afterEach(() => {
      vi.restoreAllMocks();
      vi.useRealTimers();
    });

    it('says so, and starts the page afresh only once the sentence could be read', async () => {
      const sentence = '保存したデータに戻しました。画面を読み込み直します。';
      // When the core answered, and what the page showed when it reloaded.
      let answeredAt = -1;
      let reloaded: { at: number; shown: boolean } | null = null;
      vi.spyOn(page, 'reload').mockImplementation(() => {
        reloaded = { at: Date.now(), shown: screen.queryByText(sentence) !== null };
      });
      const bridge = installFakeBridge({
        list_auto_backups: [{ path: '/d/backup/auto-2026-12-16.nmrbk', madeAt: '2026-12-16', bytes: 1_048_576, auto: true }],
        check_backup: { kind: 'ok', version: 14, staff: 4, shifts: 88 },
        restore_backup: () => {
          answeredAt = Date.now();
          return null;
        },
      });
      render(<BackupCard />);
      fireEvent.click(await screen.findByRole('button', { name: 'この日に戻す' }));
      const dialog = await screen.findByRole('dialog', { name: '本当に元に戻しますか' });
      vi.useFakeTimers({ toFake: ['setTimeout', 'requestAnimationFrame', 'Date'] });
      fireEvent.click(within(dialog).getByRole('button', { name: '元に戻す' }));
      // Each look moves the fake clock on by its interval.
      await vi.waitFor(() => expect(reloaded).not.toBeNull(), { interval: 100, timeout: 5000 });
      expect(bridge.argsOf('restore_backup')).toEqual([{ path: '/d/backup/auto-2026-12-16.nmrbk' }]);
      expect(reloaded!.shown).toBe(true);
      expect(reloaded!.at - answeredAt).toBeGreaterThanOrEqual(900);
    });
  });
});

describe('the settings screen', () => {
  const showStore = (costLocked: boolean) =>
    useMonthStore.setState({ ...useMonthStore.getInitialState(), year: 2027, month: 1, store: { ...testStore, costLocked }, loaded: true }, true);

  it('says once that the cost lock was set', async () => {
    installFakeBridge({ get_legal_settings: settings, set_cost_lock: null });
    showStore(false);
    // Reading the store again finds the lock on.
    useMonthStore.setState({ load: async () => showStore(true) });
    render(<SettingsScreen />);
    fireEvent.change(screen.getByLabelText('暗証番号（4文字以上）'), { target: { value: '1234' } });
    fireEvent.click(screen.getByRole('button', { name: 'この暗証番号にする' }));
    expect(await screen.findByRole('button', { name: '人件費を守るのをやめる' })).toBeInTheDocument();
    expect(screen.getAllByText('人件費を守るようにしました', { exact: false })).toHaveLength(1);
    // Turning it off says so.
    useMonthStore.setState({ load: async () => showStore(false) });
    fireEvent.click(screen.getByRole('button', { name: '人件費を守るのをやめる' }));
    expect(await screen.findByText('人件費を守るのをやめました')).toBeInTheDocument();
  });

  it('names no support page in a build that has no address for it', async () => {
    installFakeBridge({ get_legal_settings: settings });
    showStore(false);
    render(<SettingsScreen />);
    expect(await screen.findByText(/このソフトは、シフトを作り/)).toBeInTheDocument();
    expect(screen.queryByText(/サポートのページ/)).toBeNull();
  });
});
