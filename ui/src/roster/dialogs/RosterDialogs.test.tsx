import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge } from '../../test/fakeBridge';
import { useRosterStore } from '../../state/rosterStore';
import { RosterDialogs, type DialogName } from './RosterDialogs';
import { seedWorld } from './testWorld';

const settle = () => act(async () => {});
const rest = { staffId: 1, date: '2027-01-02', kind: 'rest', patternId: null, fromMin: null, toMin: null, breakMin: null };

function renderOpen(...names: DialogName[]) {
  const openDialog = vi.fn();
  const closeDialog = vi.fn();
  render(<RosterDialogs dialogs={new Set(names)} openDialog={openDialog} closeDialog={closeDialog} />);
  return { openDialog, closeDialog };
}

beforeEach(seedWorld);

describe('RosterDialogs', () => {
  it.each([
    ['with a roster', true, ['diagnose_current', 'legal_report']],
    ['without a roster', false, []],
  ])('closing the wishes dialog %s refreshes the concerns only then', async (_, hasRoster, sent) => {
    if (hasRoster) useRosterStore.setState({ assignments: new Map([['1#2027-01-02', rest]]) });
    const bridge = installFakeBridge({ diagnose_current: [], legal_report: { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false } });
    const { closeDialog } = renderOpen('wishes');
    fireEvent.click(screen.getByText('閉じる', { selector: 'button' }));
    await waitFor(() => expect(closeDialog).toHaveBeenCalledWith('wishes'));
    await waitFor(() => expect(bridge.calls.map((c) => c.name)).toEqual(sent));
  });

  it('reloads the month after a backup is put back', async () => {
    const bridge = installFakeBridge({
      list_shift_backups: [{ id: 3, year: 2027, month: 1, createdAt: '2026-12-20_1015', note: 'シフトを作る', rows: 1 }],
      restore_shift_backup: null,
      list_assignments: [rest],
      diagnose_current: [],
      legal_report: { findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false },
    });
    const { closeDialog } = renderOpen('backups');
    // By its text: a role query over this dialog's page takes half a second on its own, which a
    // busy machine stretches past the wait.
    fireEvent.click(await screen.findByText('これに戻す', { selector: 'button' }));
    await waitFor(() => expect(closeDialog).toHaveBeenCalledWith('backups'));
    expect(bridge.argsOf('list_assignments')).toEqual([{ year: 2027, month: 1 }]);
    expect(useRosterStore.getState().assignments.size).toBe(1);
  });

  it('opens the concerns from the save dialog', async () => {
    useRosterStore.setState({
      assignments: new Map([['1#2027-01-02', rest]]),
      concerns: [{ kind: 'days_gap', severity: 'notice', staffId: 1, count: 10, count2: 15 }],
    });
    installFakeBridge({ preview_shift: 'data:image/png;base64,AAAA' });
    const { openDialog, closeDialog } = renderOpen('save');
    await settle();
    fireEvent.click(screen.getByRole('button', { name: '先に見る' }));
    expect(closeDialog).toHaveBeenCalledWith('save');
    expect(openDialog).toHaveBeenCalledWith('concerns');
  });
});
