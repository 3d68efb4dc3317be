import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Assignment, Role, Staff, StaffInput, Store } from '../api/types';
import { texts } from '../lib/texts';
import { useMonthStore } from '../state/monthStore';
import { useRecordsStore } from '../state/recordsStore';
import { cellKey, useRosterStore } from '../state/rosterStore';
import { blankStaffInput, useStaffStore } from '../state/staffStore';
import { fails, installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import { StaffScreen } from './StaffScreen';

const roles: Role[] = [
  { id: 1, name: 'ホール', sortOrder: 1, active: true },
  { id: 2, name: 'キッチン', sortOrder: 2, active: true },
  { id: 3, name: '仕込み', sortOrder: 3, active: false },
];
const store: Store = { name: '', openWeekdays: 127, openFrom: null, openTo: null, costLocked: false, setupStep: 9, hasPin: false };

const person = (id: number, name: string, patch: Partial<Staff> = {}): Staff => ({
  ...blankStaffInput,
  id,
  name,
  sortOrder: id,
  roleIds: [1],
  hourlyWage: 1100,
  ...patch,
});

function duties(staffId: number, days: number): Map<string, Assignment> {
  const map = new Map<string, Assignment>();
  for (let d = 1; d <= days; d += 1) {
    const date = `2027-01-${String(d).padStart(2, '0')}`;
    map.set(cellKey(staffId, date), { staffId, date, kind: 'pattern', patternId: 1, fromMin: null, toMin: null, breakMin: null });
  }
  // A rest day is no duty.
  map.set(cellKey(staffId, '2027-01-31'), { staffId, date: '2027-01-31', kind: 'rest', patternId: null, fromMin: null, toMin: null, breakMin: null });
  return map;
}

let fake: FakeBridge;
let staff: Staff[];

beforeEach(() => {
  staff = [person(1, '山田 花子', { birthday: '1990-04-01' }), person(2, '佐藤 次郎', { roleIds: [] })];
  fake = installFakeBridge({
    list_staff: ({ includeRetired }) => staff.filter((s) => includeRetired || s.status !== 'retired'),
    list_roles: () => roles,
    save_staff: ({ input }) => {
      const id = input.id ?? 10;
      staff = [...staff.filter((s) => s.id !== id), { ...input, id, sortOrder: id }];
      return id;
    },
    add_role: 4,
  });
  useStaffStore.setState({ staff, roles, includeRetired: false, loaded: true, error: null });
  useMonthStore.setState({ store });
  useRosterStore.setState({ assignments: new Map() });
  useRecordsStore.getState().lock();
});

const form = () => screen.getByRole('dialog');
const openPerson = (name: string) => fireEvent.click(screen.getByText(`${name}さん`));
const openDetails = () => fireEvent.click(screen.getByRole('button', { name: /くわしい条件を決める/ }));
const press = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));
// For a button that shows once an answer has come back.
const pressWhenShown = async (name: string | RegExp) => fireEvent.click(await screen.findByRole('button', { name }));

describe('the staff list', () => {
  it('lists people with age, roles, weekdays and pay, and counts them', () => {
    staff[1] = person(2, '佐藤 次郎', { roleIds: [], weeklyHours: [null, null, null, null, null, null, []], hourlyWage: null, monthlyWage: 250000 });
    useStaffStore.setState({ staff });
    render(<StaffScreen />);
    expect(screen.getByText('スタッフ　2人', { normalizer: (t) => t })).toBeInTheDocument();
    const rows = screen.getAllByRole('row');
    expect(rows[1]).toHaveTextContent(/山田 花子さん.*（\d+歳）/);
    expect(rows[1]).toHaveTextContent('1,100円');
    expect(rows[2]).toHaveTextContent('250,000円');
    expect(rows[2]).toHaveTextContent('曜日別の指定あり');
    // No roles and no common hours.
    expect(within(rows[2]!).getAllByText('—', { selector: 'td' })).toHaveLength(2);
    // Saturday's own hours are empty: greyed although the mask has it.
    expect(within(rows[2]!).getByText('土').className).toMatch(/off/);
    expect(within(rows[1]!).getByText('土').className).not.toMatch(/off/);
  });

  it('shows no pay in the list or the form while the cost is locked, and shows it once the PIN opened it', async () => {
    useMonthStore.setState({ store: { ...store, costLocked: true } });
    render(<StaffScreen />);
    expect(screen.queryByText('時給・月給')).toBeNull();
    expect(screen.queryByText('1,100円')).toBeNull();
    openPerson('山田 花子');
    openDetails();
    expect(screen.queryByLabelText('時給')).toBeNull();
    fireEvent.click(within(form()).getByRole('button', { name: 'やめる' }));

    fake.set('check_pin', true);
    await act(() => useRecordsStore.getState().unlock('1234'));
    expect(screen.getByText('時給・月給')).toBeInTheDocument();
  });

  it('invites to add the first person when there is nobody', () => {
    useStaffStore.setState({ staff: [] });
    render(<StaffScreen />);
    expect(screen.getByRole('heading', { name: texts.staff.emptyTitle })).toBeInTheDocument();
    fireEvent.click(screen.getAllByRole('button', { name: '＋ スタッフを追加する' })[1]!);
    expect(screen.getByRole('dialog', { name: 'スタッフを追加する' })).toBeInTheDocument();
  });
});

describe('the staff form', () => {
  it('adds a person with the roles ticked and closes with a toast', async () => {
    render(<StaffScreen />);
    press('＋ スタッフを追加する');
    const add = within(form()).getByRole('button', { name: '追加する' });
    expect(add).toBeDisabled();
    // The name box has the focus on opening.
    expect(screen.getByLabelText('名前')).toHaveFocus();
    fireEvent.change(screen.getByLabelText('名前'), { target: { value: '\u3000鈴木 三郎 ' } });
    fireEvent.click(screen.getByLabelText('キッチン'));
    fireEvent.click(screen.getByLabelText('パート'));
    // An inactive role nobody holds is not offered.
    expect(screen.queryByLabelText('仕込み')).toBeNull();
    fireEvent.click(add);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(fake.argsOf('save_staff')[0]!.input).toMatchObject({ id: null, name: '鈴木 三郎', roleIds: [2], employment: 'part' });
    expect(screen.getByRole('status')).toHaveTextContent(/^保存しました$/);
    expect(screen.getByText('鈴木 三郎さん')).toBeInTheDocument();
  });

  it('refuses an impossible birthday with the details open and sends nothing', () => {
    render(<StaffScreen />);
    openPerson('山田 花子');
    openDetails();
    fireEvent.change(screen.getByLabelText('生年月日の日'), { target: { value: '31' } });
    fireEvent.change(screen.getByLabelText('生年月日の月'), { target: { value: '2' } });
    // Folding the details away does not hide the reason: saving opens them again.
    openDetails();
    press('保存する');
    expect(screen.getByRole('alert')).toHaveTextContent(texts.check.badBirthday);
    expect(screen.getByLabelText('生年月日の年')).toBeInTheDocument();
    expect(fake.argsOf('save_staff')).toEqual([]);
  });

  it('refuses a name past the bound before sending, but saves a long name the person already had', async () => {
    const longName = '長'.repeat(344);
    staff = [person(3, longName)];
    useStaffStore.setState({ staff });
    render(<StaffScreen />);
    openPerson(longName);
    fireEvent.click(screen.getByRole('radio', { name: 'パート' }));
    press('保存する');
    await waitFor(() => expect(fake.argsOf('save_staff')).toHaveLength(1));
    expect(fake.argsOf('save_staff')[0]).toMatchObject({ input: { id: 3, name: longName, employment: 'part' } });
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());

    press('＋ スタッフを追加する');
    fireEvent.change(screen.getByLabelText('名前'), { target: { value: longName } });
    press('追加する');
    expect(screen.getByRole('alert')).toHaveTextContent(texts.check.nameTooLong);
    expect(fake.argsOf('save_staff')).toHaveLength(1);
  });

  it('keeps everything entered and shows the reason when the core refuses', async () => {
    fake.set('save_staff', fails('database is locked'));
    render(<StaffScreen />);
    openPerson('佐藤 次郎');
    fireEvent.change(screen.getByLabelText('名前'), { target: { value: '佐藤 二郎' } });
    press('保存する');
    expect(await screen.findByRole('alert')).toHaveTextContent(texts.err.busy);
    expect(screen.getByLabelText('名前')).toHaveValue('佐藤 二郎');
  });

  it('asks before retiring a person with duties this month, with the number of days', async () => {
    useRosterStore.setState({ assignments: duties(1, 12) });
    render(<StaffScreen />);
    openPerson('山田 花子');
    openDetails();
    fireEvent.click(screen.getByLabelText('退職'));
    press('保存する');
    const question = screen.getByRole('dialog', { name: texts.confirm.title });
    expect(question).toHaveTextContent('山田 花子さんには、この月のシフトが12日入っています。');
    expect(fake.argsOf('save_staff')).toEqual([]);

    fireEvent.click(within(question).getByRole('button', { name: 'この操作を続ける' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(fake.argsOf('save_staff')[0]!.input.status).toBe('retired');
    // The retired person leaves the list; the toast names the box that brings them back.
    expect(screen.queryByText('山田 花子さん')).toBeNull();
    expect(screen.getByRole('status')).toHaveTextContent('保存しました。在籍していない方は、上の「退職した人も見る」で見られます。');
  });

  it('does not ask when the person has no duty this month', async () => {
    useRosterStore.setState({ assignments: duties(1, 12) });
    render(<StaffScreen />);
    openPerson('佐藤 次郎');
    openDetails();
    fireEvent.click(screen.getByLabelText('休職'));
    press('保存する');
    await waitFor(() => expect(fake.argsOf('save_staff')).toHaveLength(1));
    expect(screen.queryByText(/この月のシフトが/)).toBeNull();
  });

  it('closes untouched at once and asks once something was typed', () => {
    render(<StaffScreen />);
    openPerson('山田 花子');
    press('閉じる');
    expect(screen.queryByRole('dialog')).toBeNull();

    openPerson('山田 花子');
    fireEvent.change(screen.getByLabelText('名前'), { target: { value: '山田 花子x' } });
    fireEvent.keyDown(window, { key: 'Escape' });
    const question = screen.getByRole('dialog', { name: texts.confirm.title });
    expect(question).toHaveTextContent(texts.check.discard);
    // Escape answers the question, not the form under it.
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.getByRole('dialog', { name: 'スタッフの情報を直す' })).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(within(screen.getByRole('dialog', { name: texts.confirm.title })).getByText('閉じる'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('adds a role without ticking it, and only closes the box for a name that exists', async () => {
    render(<StaffScreen />);
    openPerson('佐藤 次郎');
    await pressWhenShown('＋ 仕事を増やす');
    const box = screen.getByLabelText('新しい仕事の名前');
    expect(box).toHaveFocus();
    fireEvent.change(box, { target: { value: ' ホール\u3000' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(screen.queryByLabelText('新しい仕事の名前')).toBeNull();
    expect(fake.argsOf('add_role')).toEqual([]);

    fake.set('list_roles', [...roles, { id: 4, name: '洗い場', sortOrder: 4, active: true }]);
    press('＋ 仕事を増やす');
    fireEvent.change(screen.getByLabelText('新しい仕事の名前'), { target: { value: '洗い場' } });
    press('増やす');
    expect(await screen.findByLabelText('洗い場')).not.toBeChecked();
    expect(fake.argsOf('add_role')).toEqual([{ name: '洗い場' }]);
    // Escape in the box closes the box alone. The box that added the role closes after the new
    // role is listed, so the button comes back a moment later.
    await pressWhenShown('＋ 仕事を増やす');
    fireEvent.keyDown(screen.getByLabelText('新しい仕事の名前'), { key: 'Escape' });
    expect(screen.queryByLabelText('新しい仕事の名前')).toBeNull();
    expect(screen.getByRole('dialog')).toBeInTheDocument();
  });

  it('stores an empty wage as not set and refuses one with a fraction', async () => {
    render(<StaffScreen />);
    openPerson('山田 花子');
    openDetails();
    fireEvent.change(screen.getByLabelText('時給'), { target: { value: '1050.5' } });
    press('保存する');
    expect(screen.getByRole('alert')).toHaveTextContent(texts.check.wholeNumber);
    fireEvent.change(screen.getByLabelText('時給'), { target: { value: '' } });
    fireEvent.change(screen.getByLabelText('交通費（1日）'), { target: { value: '300' } });
    press('保存する');
    await waitFor(() => expect(fake.argsOf('save_staff')).toHaveLength(1));
    const saved: StaffInput = fake.argsOf('save_staff')[0]!.input;
    expect(saved).toMatchObject({ hourlyWage: null, commuteFee: 300, birthday: '1990-04-01' });
  });
});
