import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { Snapshot } from '../api/types';
import { texts } from '../lib/texts';
import { DayEditor } from './DayEditor';
import { DutyEditor } from './DutyEditor';
import { MonthOverview } from './MonthOverview';
import { newDuty, shownPeople, withPattern } from './monthModel';
import { duty, person, snapshotOf, storeView } from './testSnapshot';
import { TimeInput } from './TimeInput';

const m = texts.companyMonth;
const e = texts.companyDuty;

const patterns = [
  { id: 5, name: '早番', startMin: 540, endMin: 1080, breakMin: 60, sortOrder: 1 },
  { id: 6, name: '遅番', startMin: 1020, endMin: 1380, breakMin: 30, sortOrder: 2 },
];
const rules = {
  openingHours: [],
  weekdayNeeds: [],
  profiles: [],
  dateNeeds: [],
  pairs: [],
  patternRules: [{ patternId: 6, breakStartMin: 1200, restAfter: 'next_day' }],
};

function company(over: Partial<Snapshot> = {}): Snapshot {
  return snapshotOf({
    stores: [storeView(1, '本店', { patterns, rules }), storeView(2, '駅前店')],
    people: [
      person(11, '青木', 1, [1]),
      person(12, '佐藤', 2, [2]),
      person(13, '辞めた人', 1, [1], 'retired'),
      person(14, '退職者', 1, [1], 'retired'),
    ],
    duties: [
      duty({ id: 1, personId: 11, storeId: 2, date: '2027-01-04', fromMin: 1320, toMin: 1620 }),
      duty({ id: 2, personId: 11, storeId: 1, date: '2027-01-04', fromMin: 540, toMin: 840, label: '早番', locked: true, early: true }),
      duty({ id: 3, personId: 14, storeId: 1, date: '2027-01-09' }),
    ],
    coverage: [
      {
        storeId: 1,
        days: Array.from({ length: 31 }, (_, i) => ({
          day: i,
          date: `2027-01-${String(i + 1).padStart(2, '0')}`,
          timed: false,
          need: i === 0 ? 0 : 2,
          assigned: 0,
          missing: i === 2 ? 1 : 0,
          rows: [],
          openingHours: null,
          profileName: null,
        })),
      },
    ],
    ...over,
  });
}

const noOp = vi.fn(async () => undefined);

describe('the company month tables', () => {
  it('lists the active people and the retired ones with a duty, a helper marked in the store he helps', () => {
    expect(shownPeople(company()).map((p) => p.staff.name)).toEqual(['青木', '佐藤', '退職者']);
    render(<MonthOverview snapshot={company()} year={2027} month={1} selected={[1, 2]} view="stores" runOp={noOp} busy={false} />);
    const rows = screen.getAllByRole('row').map((r) => r.querySelector('th')?.textContent);
    expect(rows).toEqual(['職員', '本店', '青木', '退職者', m.coverageRow, '駅前店', `青木${m.help}`, '佐藤', m.coverageRow]);
    const coverRow = screen.getAllByRole('row')[4]!;
    const covers = within(coverRow).getAllByRole('cell').map((c) => c.textContent);
    expect(covers.slice(0, 3)).toEqual([m.noNeed, m.filled, m.missing(1)]);
  });

  it('shows a day of two stores in start order with the stores, a night duty ending the next day, and opens the day', async () => {
    render(<MonthOverview snapshot={company()} year={2027} month={1} selected={[1]} view="people" runOp={noOp} busy={false} />);
    const cell = screen.getByRole('button', { name: m.cellLabel('青木', '2027-01-04', m.allStores) });
    expect(cell).toHaveTextContent('🔒 早番・早出本店9:00–14:00個別駅前店22:00–翌3:00');
    await userEvent.click(cell);
    expect(screen.getByRole('dialog', { name: texts.companyDay.label })).toHaveTextContent('青木さん ／ 2027/01/04');
  });
});

describe('the day editor', () => {
  it('removes a duty and sets wishes at once, and keeps a refusal in the dialog', async () => {
    const d = texts.companyDay;
    const runOp = vi.fn(async (op: string) => {
      if (op === 'wish') throw '希望休の日には勤務を入れられません';
    });
    const snapshot = company({ wishes: [{ staffId: 11, date: '2027-01-04', kind: 'time', fromMin: 600, toMin: 1500 }] });
    render(<DayEditor snapshot={snapshot} start={{ personId: 11, storeId: 1, date: '2027-01-04' }} runOp={runOp} onClose={() => undefined} />);
    expect(screen.getByText(d.wishTime('10:00〜翌1:00'))).toBeInTheDocument();
    const lines = screen.getAllByRole('button', { name: d.remove });
    await userEvent.click(lines[1]!);
    expect(runOp).toHaveBeenLastCalledWith('delete_duty', { id: 1 });
    await userEvent.click(screen.getByRole('button', { name: d.wishMust }));
    expect(runOp).toHaveBeenLastCalledWith('wish', {
      wish: { staffId: 11, date: '2027-01-04', kind: 'must_rest', fromMin: null, toMin: null },
    });
    expect(within(screen.getByRole('dialog')).getByRole('alert')).toHaveTextContent('希望休の日には勤務を入れられません');
  });
});

describe('a duty made from a store pattern', () => {
  it('takes the fixed break start and rest of the pattern rule, else the default break start', () => {
    const snapshot = company({ earlyPatterns: [{ storeId: 1, patternId: 5 }] });
    const start = newDuty(11, 1, '2027-01-05');
    expect(withPattern(snapshot, start, 6)).toMatchObject({
      patternId: 6,
      label: '遅番',
      fromMin: 1020,
      toMin: 1380,
      breakMin: 30,
      breakStartMin: 1200,
      restAfter: 'next_day',
      early: false,
    });
    // 540 to 1080 with 60 minutes' break: 480 working minutes, break after 240 of them.
    expect(withPattern(snapshot, start, 5)).toMatchObject({ breakStartMin: 780, restAfter: 'none', early: true });
    expect(withPattern(snapshot, { ...start, patternId: 5, label: '早番' }, 99)).toMatchObject({ patternId: null, label: '個別' });
  });

  it('turns into a duty of its own times when its start changes, keeping the name', async () => {
    const runOp = vi.fn(async () => undefined);
    const onClose = vi.fn();
    const start = withPattern(company(), newDuty(11, 1, '2027-01-05'), 5);
    render(<DutyEditor snapshot={company()} duty={start} runOp={runOp} onClose={onClose} />);
    expect(screen.getByRole('checkbox', { name: e.early })).toBeDisabled();
    fireEvent.change(screen.getByLabelText(e.from), { target: { value: '10:00' } });
    expect(screen.getByLabelText(e.pattern)).toHaveValue('');
    expect(screen.getByRole('checkbox', { name: e.early })).toBeEnabled();
    await userEvent.click(screen.getByRole('button', { name: e.save }));
    expect(runOp).toHaveBeenCalledWith('duty', { duty: expect.objectContaining({ patternId: null, label: '早番', fromMin: 600 }) });
    expect(onClose).toHaveBeenCalled();
  });

  it('offers the late tasks only for a late-classed pattern, and each only to who may take it', () => {
    const policy = {
      ...company().planningPolicy,
      enabled: true,
      assignLateTasks: true,
      shiftClasses: [{ storeId: 1, patternId: 6, kind: 'late' }],
      people: [{ personId: 11, grade: 'middle', canClean: true, canClose: false, jinjerId: '' }],
    };
    const snapshot = company({ planningPolicy: policy });
    const late = withPattern(snapshot, newDuty(11, 1, '2027-01-05'), 6);
    const { unmount } = render(<DutyEditor snapshot={snapshot} duty={late} runOp={noOp} onClose={() => undefined} />);
    expect(within(screen.getByLabelText(e.lateTask)).getAllByRole('option').map((o) => o.textContent)).toEqual([
      e.lateNone,
      e.cleaning,
    ]);
    unmount();
    render(
      <DutyEditor snapshot={snapshot} duty={withPattern(snapshot, late, 5)} runOp={noOp} onClose={() => undefined} />,
    );
    expect(screen.queryByLabelText(e.lateTask)).not.toBeInTheDocument();
  });

  it('offers a retired person only for his own duty', () => {
    const snapshot = company();
    const { unmount } = render(<DutyEditor snapshot={snapshot} duty={snapshot.duties[2]!} runOp={noOp} onClose={() => undefined} />);
    expect(within(screen.getByLabelText(e.person)).getAllByRole('option').map((o) => o.textContent)).toEqual([
      '青木',
      '佐藤',
      '退職者',
    ]);
    unmount();
    render(<DutyEditor snapshot={snapshot} duty={newDuty(11, 1, '2027-01-05')} runOp={noOp} onClose={() => undefined} />);
    expect(within(screen.getByLabelText(e.person)).getAllByRole('option').map((o) => o.textContent)).toEqual(['青木', '佐藤']);
  });
});

describe('the time field', () => {
  function Field({ start }: { start: number }) {
    const [value, setValue] = useState(start);
    return (
      <>
        <TimeInput value={value} onChange={setValue} nextDay />
        <output>{value}</output>
      </>
    );
  }

  it('keeps the next day while typing, and moves by a day with its box', async () => {
    render(<Field start={540} />);
    const box = screen.getByRole('checkbox', { name: texts.timeInput.nextDay });
    await userEvent.click(box);
    expect(screen.getByRole('status')).toHaveTextContent('1980');
    fireEvent.change(screen.getByLabelText(texts.timeInput.label), { target: { value: '10:30' } });
    expect(screen.getByRole('status')).toHaveTextContent('2070');
    fireEvent.change(screen.getByLabelText(texts.timeInput.label), { target: { value: '' } });
    expect(screen.getByRole('status')).toHaveTextContent('2070');
    await userEvent.click(box);
    expect(screen.getByRole('status')).toHaveTextContent('630');
  });
});
