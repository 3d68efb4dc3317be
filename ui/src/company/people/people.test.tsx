import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Person, Snapshot } from '../../api/types';
import { texts } from '../../lib/texts';
import { person, snapshotOf, storeView } from '../testSnapshot';
import { BulkPeopleDialog } from './BulkPeopleDialog';
import { MergePeopleDialog } from './MergePeopleDialog';
import { PeopleList } from './PeopleList';
import { pastedLines } from './peopleModel';
import { PersonEditor } from './PersonEditor';

const p = texts.companyPeople;

const roles = (...names: [number, string, boolean][]) =>
  names.map(([id, name, active], i) => ({ id, name, sortOrder: i + 1, active }));

function company(over: Partial<Snapshot> = {}): Snapshot {
  return snapshotOf({
    stores: [
      storeView(1, '本店', { roles: roles([1, 'ホール', true], [2, 'キッチン', true], [3, '昔の係', false]) }),
      storeView(2, '駅前店', { roles: roles([7, 'ホール', true]) }),
    ],
    people: [person(11, '山田 太郎', 1, [1]), person(12, '山田花子', 2, [2, 1]), person(13, 'Yamada', 1, [1])],
    ...over,
  });
}

const names = () => screen.getAllByRole('row').slice(1).map((row) => within(row).getAllByRole('cell')[0]!.querySelector('strong')?.textContent);

describe('the people list', () => {
  it.each([
    ['', ['山田 太郎', '山田花子', 'Yamada']],
    ['山田', ['山田 太郎', '山田花子']],
    [' 太郎', ['山田 太郎']],
    ['yamada', []],
    ['Yama', ['Yamada']],
  ])('searching %j lists the names that hold it as typed', (typed, expected) => {
    render(<PeopleList snapshot={company()} runOp={vi.fn()} busy={false} />);
    fireEvent.change(screen.getByLabelText(p.search), { target: { value: typed } });
    expect(names()).toEqual(expected);
  });

  it('shows the month from the summary (zeros without one), the limits and the stores of work', () => {
    const limited: Person = { ...person(12, '山田花子', 2, [2, 1]), maxMonthMinutes: 9615, maxEarlyCount: 4 };
    const waiting: Person = { ...person(13, 'Yamada', 1, [1]), conditionsConfirmed: false };
    const snapshot = company({
      people: [person(11, '山田 太郎', 1, [1]), limited, waiting, { ...person(14, '遠い人', 9, [9]), staff: { ...person(14, '遠い人', 9, [9]).staff, status: 'leave' } }],
      summaries: [{ personId: 12, minutes: 1530, earlyCount: 2, days: 3, helpCount: 1 }],
    });
    render(<PeopleList snapshot={snapshot} runOp={vi.fn()} busy={false} />);
    const cells = (name: string) =>
      within(screen.getByRole('row', { name: new RegExp(name) })).getAllByRole('cell').map((c) => c.textContent);
    expect(cells('山田 太郎').slice(0, 4)).toEqual([
      `山田 太郎${p.active}`,
      `本店${p.workable('本店')}`,
      `0時間${p.monthLine(0, 0, 0)}`,
      `${p.noTimeLimit}${p.noEarlyLimit}`,
    ]);
    expect(cells('山田花子').slice(0, 4)).toEqual([
      `山田花子${p.active}`,
      `駅前店${p.workable('駅前店、本店')}`,
      `25時間30分${p.monthLine(3, 2, 1)}`,
      `160時間15分${p.earlyLimit(4)}`,
    ]);
    expect(cells('Yamada')[0]).toBe(`Yamada${p.unconfirmed}`);
    expect(cells('遠い人').slice(0, 2)).toEqual([`遠い人${p.leave}`, `${p.unregistered}${p.workable(p.unregistered)}`]);
  });

  it('asks to register when there is nobody, and opens the editor for a new person of the first store', async () => {
    const runOp = vi.fn(async () => undefined);
    render(<PeopleList snapshot={company({ people: [] })} runOp={runOp} busy={false} />);
    expect(screen.getByRole('cell')).toHaveTextContent(p.empty);
    await userEvent.click(screen.getByRole('button', { name: p.add }));
    const dialog = screen.getByRole('dialog', { name: p.editorLabel });
    expect(dialog).toHaveTextContent(p.editorTitleNew);
    await userEvent.type(within(dialog).getByLabelText(p.name), '新人');
    await userEvent.click(within(dialog).getByRole('button', { name: p.save }));
    expect(runOp).toHaveBeenCalledWith('save_person', {
      person: expect.objectContaining({
        staff: expect.objectContaining({ id: 0, name: '新人', status: 'active', availableWeekdays: 127 }),
        homeStoreId: 1,
        memberships: [{ storeId: 1, roleIds: [] }],
        conditionsConfirmed: true,
      }),
    });
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });
});

function edit(subject: Person, snapshot = company({ people: [subject, ...company().people.slice(1)] })) {
  const runOp = vi.fn<(op: string, payload: unknown) => Promise<void>>(async () => undefined);
  const onClose = vi.fn();
  render(<PersonEditor person={structuredClone(subject)} snapshot={snapshot} runOp={runOp} onClose={onClose} />);
  const sent = () => (runOp.mock.calls.at(-1)![1] as { person: Person }).person;
  return { runOp, onClose, sent, save: () => userEvent.click(screen.getByRole('button', { name: p.save })) };
}

describe('the person editor', () => {
  it("copies another person's conditions but keeps the name, dates, order and pay of the one edited", async () => {
    const own = person(11, '山田 太郎', 1, [1]);
    own.staff = { ...own.staff, birthday: '1990-04-01', startedOn: '2020-04-01', sortOrder: 5, hourlyWage: 1200, monthlyWage: null, commuteFee: 300, allowance: 50 };
    const source = company().people[1]!;
    const model: Person = {
      ...source,
      staff: { ...source.staff, employment: 'full_time', availableWeekdays: 62, availableFrom: 600, maxConsecutive: 4, hourlyWage: 1500, birthday: '2001-01-01', weeklyHours: [null, [], null, null, null, null, null] },
      memberships: [{ storeId: 2, roleIds: [7] }, { storeId: 1, roleIds: [2] }],
      maxMonthMinutes: 6000,
      maxEarlyCount: 3,
    };
    const snapshot = company({ people: [own, model] });
    const { sent, save } = edit(own, snapshot);
    await userEvent.selectOptions(screen.getByLabelText(p.copyFrom), '山田花子');
    expect(screen.getByLabelText(p.maxHours)).toHaveValue(100);
    await save();
    expect(sent()).toEqual({
      ...structuredClone(model),
      staff: { ...model.staff, id: 11, name: '山田 太郎', birthday: '1990-04-01', startedOn: '2020-04-01', sortOrder: 5, hourlyWage: 1200, monthlyWage: null, commuteFee: 300, allowance: 50 },
      conditionsConfirmed: true,
    });
  });

  it('adds the membership of a new home store, keeps its box ticked, and edits the roles there', async () => {
    const { sent, save } = edit(person(11, '山田 太郎', 1, [1]));
    await userEvent.selectOptions(screen.getByLabelText(p.home), '駅前店');
    const main = screen.getByRole('checkbox', { name: '本店' });
    const station = screen.getByRole('checkbox', { name: new RegExp(`^駅前店 ?${p.homeMark}$`) });
    expect(station).toBeChecked();
    expect(station).toBeDisabled();
    expect(main).toBeEnabled();
    // Only active roles, unless already chosen.
    expect(within(screen.getByRole('group', { name: '本店' })).getAllByRole('checkbox').map((b) => b.parentElement?.textContent)).toEqual(['ホール', 'キッチン']);
    await userEvent.click(within(screen.getByRole('group', { name: '駅前店' })).getByRole('checkbox', { name: 'ホール' }));
    await save();
    expect(sent()).toMatchObject({ homeStoreId: 2, memberships: [{ storeId: 1, roleIds: [] }, { storeId: 2, roleIds: [7] }] });
  });

  it('saves an hours limit as whole minutes and an emptied one as none', async () => {
    const { sent, save } = edit({ ...person(11, '山田 太郎', 1, [1]), maxEarlyCount: 2 });
    const hours = screen.getByLabelText(p.maxHours);
    fireEvent.change(hours, { target: { value: '160.25' } });
    fireEvent.change(screen.getByLabelText(p.maxEarly), { target: { value: '' } });
    await save();
    expect(sent()).toMatchObject({ maxMonthMinutes: 9615, maxEarlyCount: null });
    fireEvent.change(hours, { target: { value: '' } });
    await save();
    expect(sent().maxMonthMinutes).toBeNull();
  });

  it('edits the days and hours a person can work', async () => {
    const { sent, save } = edit(person(11, '山田 太郎', 1, [1]));
    await userEvent.click(screen.getByRole('checkbox', { name: '日' }));
    fireEvent.change(screen.getByLabelText(p.availableFrom), { target: { value: '09:30' } });
    await userEvent.click(screen.getByRole('checkbox', { name: p.setTo }));
    await userEvent.click(screen.getByRole('checkbox', { name: texts.timeInput.nextDay }));
    await save();
    expect(sent().staff).toMatchObject({ availableWeekdays: 126, availableFrom: 570, availableTo: 1080 + 1440 });
    fireEvent.change(screen.getByLabelText(p.availableFrom), { target: { value: '' } });
    await userEvent.click(screen.getByRole('checkbox', { name: p.setTo }));
    await save();
    expect(sent().staff).toMatchObject({ availableFrom: null, availableTo: null });
  });

  it('keeps the dialog and the edits when the save is refused, and shows why', async () => {
    const own = person(11, '山田 太郎', 1, [1]);
    const runOp = vi.fn(async () => {
      throw '職員名は1〜80文字で入力してください';
    });
    const onClose = vi.fn();
    render(<PersonEditor person={own} snapshot={company()} runOp={runOp} onClose={onClose} />);
    const name = screen.getByLabelText(p.name);
    await userEvent.clear(name);
    await userEvent.type(name, '   ');
    await userEvent.click(screen.getByRole('button', { name: p.save }));
    const dialog = screen.getByRole('dialog', { name: p.editorLabel });
    expect(within(dialog).getByRole('alert')).toHaveTextContent('職員名は1〜80文字で入力してください');
    expect(name).toHaveValue('   ');
    expect(onClose).not.toHaveBeenCalled();
  });

  it('refuses a name past the bound, in characters, but saves an old long name left as it is', async () => {
    const longName = '長'.repeat(344);
    const { runOp, sent, save } = edit(person(11, longName, 1, [1]));
    const name = screen.getByLabelText(p.name);
    expect(name).toHaveValue(longName);
    await userEvent.click(screen.getByRole('checkbox', { name: '日' }));
    await save();
    expect(sent().staff).toMatchObject({ name: longName, availableWeekdays: 126 });

    fireEvent.change(name, { target: { value: `${longName}子` } });
    await save();
    expect(await screen.findByRole('alert')).toHaveTextContent(texts.check.nameTooLong);
    expect(runOp).toHaveBeenCalledTimes(1);
    // 80 characters outside the basic plane are 160 UTF-16 units, and still within the bound.
    fireEvent.change(name, { target: { value: '𠮷'.repeat(80) } });
    await save();
    expect(sent().staff.name).toBe('𠮷'.repeat(80));
  });
});

describe('pasting names', () => {
  it.each([
    ['one a line, with or without a carriage return', '佐藤\r\n鈴木\n高橋', ['佐藤', '鈴木', '高橋']],
    ['spreadsheet rows give their first cell', '佐藤 一郎\tホール\t900\n鈴木\t\tx', ['佐藤 一郎', '鈴木']],
    ['blank lines and blank first cells are skipped', '\n佐藤\n  \n\t鈴木\n\r\n', ['佐藤']],
    ['names are trimmed, full-width blanks too, and repeats stay', ' 佐藤 \n\u3000佐藤\u3000\n', ['佐藤', '佐藤']],
  ])('%s', (_, text, expected) => {
    expect(pastedLines(text).map(({ name }) => name)).toEqual(expected);
  });

  it('counts the lines as the manager sees them, blank ones too', () => {
    expect(pastedLines('\n佐藤\r\n\n\t\n鈴木\t1')).toEqual([
      { line: 2, name: '佐藤' },
      { line: 5, name: '鈴木' },
    ]);
  });

  it('names the line of a name too long and sends nothing', async () => {
    const runOp = vi.fn(async () => undefined);
    render(<BulkPeopleDialog snapshot={company()} runOp={runOp} onClose={vi.fn()} />);
    const long = 'あ'.repeat(200);
    fireEvent.change(screen.getByLabelText(p.pasteArea), { target: { value: `佐藤\n\n${long}\t1\n鈴木` } });
    await userEvent.click(screen.getByRole('button', { name: p.pasteOk }));
    expect(await screen.findByRole('alert')).toHaveTextContent('3行目の職員名は1〜80文字で入力してください');
    expect(runOp).not.toHaveBeenCalled();
    // Within the bound, counted in characters, the list goes.
    fireEvent.change(screen.getByLabelText(p.pasteArea), { target: { value: `佐藤\n${'𠮷'.repeat(80)}` } });
    await userEvent.click(screen.getByRole('button', { name: p.pasteOk }));
    expect(runOp).toHaveBeenCalledWith('bulk_people', { names: ['佐藤', '𠮷'.repeat(80)], storeId: 1, templateId: null });
  });

  it('registers the names at the chosen store, or copies a person, and says how many', async () => {
    const runOp = vi.fn(async () => undefined);
    const onClose = vi.fn();
    render(<BulkPeopleDialog snapshot={company()} runOp={runOp} onClose={onClose} />);
    const ok = screen.getByRole('button', { name: p.pasteOk });
    expect(ok).toBeDisabled();
    fireEvent.change(screen.getByLabelText(p.pasteArea), { target: { value: '佐藤\t1\n\n佐藤\n鈴木' } });
    expect(screen.getByRole('dialog')).toHaveTextContent(`${p.pasteHintLater} ${p.pasteCount(3)}`);
    await userEvent.selectOptions(screen.getByLabelText(p.pasteStore), '駅前店');
    await userEvent.click(ok);
    expect(runOp).toHaveBeenLastCalledWith('bulk_people', { names: ['佐藤', '佐藤', '鈴木'], storeId: 2, templateId: null });
    expect(onClose).toHaveBeenCalledTimes(1);

    await userEvent.selectOptions(screen.getByLabelText(p.pasteTemplate), 'Yamada');
    expect(screen.getByRole('dialog')).toHaveTextContent(`${p.pasteHintCopy} ${p.pasteCount(3)}`);
    await userEvent.click(ok);
    expect(runOp).toHaveBeenLastCalledWith('bulk_people', { names: ['佐藤', '佐藤', '鈴木'], storeId: 2, templateId: 13 });
  });

  it('keeps the dialog with the refusal', async () => {
    const runOp = vi.fn(async () => {
      throw '1回に登録できる名簿は1〜300人です';
    });
    const onClose = vi.fn();
    render(<BulkPeopleDialog snapshot={company()} runOp={runOp} onClose={onClose} />);
    fireEvent.change(screen.getByLabelText(p.pasteArea), { target: { value: '佐藤' } });
    await userEvent.click(screen.getByRole('button', { name: p.pasteOk }));
    expect(screen.getByRole('alert')).toHaveTextContent('1回に登録できる名簿は1〜300人です');
    expect(screen.getByLabelText(p.pasteArea)).toHaveValue('佐藤');
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('merging two registrations', () => {
  it('is possible only for two different people, the one kept not offered to merge into it', async () => {
    const runOp = vi.fn(async () => undefined);
    const onClose = vi.fn();
    render(<MergePeopleDialog snapshot={company()} runOp={runOp} onClose={onClose} />);
    const ok = screen.getByRole('button', { name: p.mergeOk });
    const keep = screen.getByLabelText(p.mergeKeep);
    const remove = screen.getByLabelText(p.mergeRemove);
    expect(within(keep).getAllByRole('option').map((o) => o.textContent)).toEqual([
      p.mergePick,
      '山田 太郎（本店）',
      '山田花子（駅前店）',
      'Yamada（本店）',
    ]);
    expect(ok).toBeDisabled();
    await userEvent.selectOptions(remove, '山田花子（駅前店）');
    expect(ok).toBeDisabled();
    await userEvent.selectOptions(keep, '山田花子（駅前店）');
    expect(within(remove).queryByText('山田花子（駅前店）')).not.toBeInTheDocument();
    expect(remove).toHaveValue('');
    expect(ok).toBeDisabled();
    await userEvent.selectOptions(remove, 'Yamada（本店）');
    expect(ok).toBeEnabled();
    await userEvent.click(ok);
    expect(runOp).toHaveBeenCalledWith('merge_people', { keepId: 12, removeId: 13 });
    expect(onClose).toHaveBeenCalled();
  });

  it('keeps the dialog with the refusal', async () => {
    const runOp = vi.fn(async () => {
      throw 'まとめる職員が見つかりません';
    });
    const onClose = vi.fn();
    render(<MergePeopleDialog snapshot={company()} runOp={runOp} onClose={onClose} />);
    await userEvent.selectOptions(screen.getByLabelText(p.mergeKeep), '山田 太郎（本店）');
    await userEvent.selectOptions(screen.getByLabelText(p.mergeRemove), 'Yamada（本店）');
    await userEvent.click(screen.getByRole('button', { name: p.mergeOk }));
    expect(screen.getByRole('alert')).toHaveTextContent('まとめる職員が見つかりません');
    expect(onClose).not.toHaveBeenCalled();
  });
});
