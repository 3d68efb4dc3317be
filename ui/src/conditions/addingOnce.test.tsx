import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactElement } from 'react';
import { addRole, saveStaff } from '../api/commands';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { blankStaffInput } from '../state/staffStore';
import { SetupWizard } from '../setup/SetupWizard';
import { StaffForm } from '../staff/StaffForm';
import { installFakeBridge } from '../test/fakeBridge';
import { CoverageCard } from './CoverageCard';
import { PatternsCard } from './PatternsCard';
import { RolesCard } from './RolesCard';
import { loadAnswers, seedStores, testRoles, testStore } from './testStores';
import { useMonthStore } from '../state/monthStore';

beforeEach(() => seedStores());

// Each screen's button that adds a record, pressed twice before the core has answered the first.
interface Case {
  what: string;
  command: string;
  screen: () => ReactElement;
  // Brings the screen to the step that holds the button.
  before?: () => void;
  button: string;
}

const cases: Case[] = [
  {
    what: 'the setup wizard\'s "勤務の時間を増やす"',
    command: 'save_pattern',
    screen: () => <SetupWizard onDone={vi.fn()} onOpenSettings={vi.fn()} />,
    before: () => useMonthStore.setState({ store: { ...testStore, setupStep: 2 } }),
    button: '勤務の時間を増やす',
  },
  { what: "the conditions' patterns", command: 'save_pattern', screen: () => <PatternsCard onSaved={vi.fn()} />, button: '＋ 勤務の時間を増やす' },
  { what: "the conditions' coverage groups", command: 'save_coverage_group', screen: () => <CoverageCard onSaved={vi.fn()} />, button: '＋ まとまりを増やす' },
  {
    what: "the conditions' roles",
    command: 'add_role',
    screen: () => <RolesCard onSaved={vi.fn()} />,
    button: '増やす',
  },
  {
    what: "the staff form's new role",
    command: 'add_role',
    screen: () => (
      <StaffForm initial={{ ...blankStaffInput, name: '青木' }} roles={testRoles} onSave={vi.fn()} onClose={vi.fn()} onAddRole={addRole} />
    ),
    button: '増やす',
  },
  {
    what: 'the staff form itself',
    command: 'save_staff',
    screen: () => (
      <StaffForm
        initial={{ ...blankStaffInput, name: '青木' }}
        roles={testRoles}
        onSave={saveStaff}
        onClose={vi.fn()}
        onAddRole={vi.fn()}
      />
    ),
    button: '追加する',
  },
];


describe('a button that adds something', () => {
  it.each(cases)('sends once for a double click: $what', async ({ command, screen: shown, before, button }) => {
    const fake = installFakeBridge(
      {
        ...loadAnswers,
        save_pattern: 9,
        save_coverage_group: 9,
        add_role: 9,
        save_staff: 9,
        list_roles: testRoles,
        role_usage: { staff: 0, needs: 0, dayNeeds: 0, coverage: 0 },
        get_needs: [],
        list_staff: [],
      },
      'window',
      // The first answer is still on its way when the second click comes.
      { delay: (name) => (name === command ? 30 : 0) },
    );
    before?.();
    render(shown());
    // The roles' adding button first opens a field for the name.
    if (button === '増やす') {
      fireEvent.click(await screen.findByRole('button', { name: /＋ 仕事を増やす/ }));
      fireEvent.change(screen.getByRole('textbox', { name: /新しい仕事の名前/ }), { target: { value: '洗い場' } });
    }
    const add = await screen.findByRole('button', { name: button });
    fireEvent.click(add);
    fireEvent.click(add);
    await waitFor(() => expect(fake.argsOf(command as never)).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 80));
    expect(fake.argsOf(command as never)).toHaveLength(1);
  });
});
