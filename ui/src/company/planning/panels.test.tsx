import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { PersonProfile, PlanningPolicy, ShiftClass, Snapshot } from '../../api/types';
import { testPatterns } from '../../conditions/testStores';
import { texts } from '../../lib/texts';
import { useMonthStore } from '../../state/monthStore';
import { installFakeBridge } from '../../test/fakeBridge';
import { CompanyScreen } from '../CompanyScreen';
import { person, snapshotOf, storeView } from '../testSnapshot';
import { HelpRulesPanel } from './HelpRulesPanel';
import { PlanningPolicyPanel } from './PlanningPolicyPanel';

const t = texts.company;
const th = texts.companyHelp;
const tp = texts.companyPlanning;

const company = (over: Partial<Snapshot> = {}) =>
  snapshotOf({
    stores: [
      storeView(1, '本店', { patterns: testPatterns }),
      storeView(2, '駅前店', { patterns: [{ id: 5, name: '通し', startMin: 600, endMin: 1500, breakMin: 60, sortOrder: 1 }] }),
      storeView(3, '北口店'),
    ],
    people: [person(3, '青木', 1, [1]), person(7, '佐藤', 2, [2]), person(9, '髙橋', 1, [1, 2])],
    ...over,
  });

// What the core writes back: every record with its keys in the core's own order, whatever order
// the payload had. A form that built its records in another order would read as unsaved after
// this answer.
function written(policy: PlanningPolicy): PlanningPolicy {
  const shiftClass = (c: ShiftClass): ShiftClass => ({ storeId: c.storeId, patternId: c.patternId, kind: c.kind });
  const profile = (p: PersonProfile): PersonProfile => ({
    personId: p.personId,
    grade: p.grade,
    canClean: p.canClean,
    canClose: p.canClose,
    jinjerId: p.jinjerId,
  });
  return JSON.parse(
    JSON.stringify({
      enabled: policy.enabled,
      restDaysPerBlock: policy.restDaysPerBlock,
      maxConsecutive: policy.maxConsecutive,
      balanceShifts: policy.balanceShifts,
      mixGrades: policy.mixGrades,
      assignLateTasks: policy.assignLateTasks,
      shiftClasses: policy.shiftClasses.map(shiftClass),
      people: policy.people.map(profile),
    }),
  ) as PlanningPolicy;
}

type Sent = { op: string; payload: Record<string, unknown> };

// The company screen around one panel: it keeps the snapshot, answers each operation with the
// saved values (or the refusal set in `refuse`) and records the dirty flag.
function mount(which: 'help' | 'planning', first: Snapshot) {
  const sent: Sent[] = [];
  const dirty: boolean[] = [];
  const control = { refuse: '' };
  function Screen() {
    const [snapshot, setSnapshot] = useState(first);
    const run = async (op: string, payload: unknown) => {
      const body = payload as Record<string, unknown>;
      sent.push({ op, payload: JSON.parse(JSON.stringify(body)) as Record<string, unknown> });
      await Promise.resolve();
      if (control.refuse) throw new Error(control.refuse);
      setSnapshot((before) =>
        op === 'rules'
          ? { ...before, revision: before.revision + 1, ...(body as Partial<Snapshot>) }
          : { ...before, revision: before.revision + 1, planningPolicy: written(body.policy as PlanningPolicy) },
      );
    };
    const Panel = which === 'help' ? HelpRulesPanel : PlanningPolicyPanel;
    return <Panel snapshot={snapshot} run={run} onDirty={(on) => dirty.push(on)} />;
  }
  const view = render(<Screen />);
  const save = () => screen.getByRole('button', { name: which === 'help' ? th.save : tp.save });
  return { sent, dirty, control, view, save, isDirty: () => dirty.at(-1) ?? false };
}

const field = (name: string) => screen.getByLabelText(name);
const store = (name: string) => screen.getByRole('group', { name });

describe('the help rules panel', () => {
  it('reads as unsaved only while the values differ from the stored ones', async () => {
    const { isDirty, save } = mount(
      'help',
      company({ defaultTravelMinutes: 30, travel: [{ storeA: 1, storeB: 2, minutes: 45 }], earlyPatterns: [{ storeId: 2, patternId: 5 }] }),
    );
    const back = async () => {
      expect(isDirty()).toBe(false);
      expect(save()).toBeDisabled();
    };

    // The default minutes changed and typed back.
    await userEvent.clear(field(th.defaultMinutes));
    expect(isDirty()).toBe(true);
    await userEvent.type(field(th.defaultMinutes), '30');
    await back();

    // A pair removed, then added again with its old minutes from the other direction.
    await userEvent.click(screen.getByRole('button', { name: th.removePair }));
    expect(isDirty()).toBe(true);
    expect(save()).toBeEnabled();
    await userEvent.selectOptions(field(th.storeA), '2');
    await userEvent.selectOptions(field(th.storeB), '1');
    await userEvent.clear(field(th.pairMinutes));
    await userEvent.type(field(th.pairMinutes), '45');
    await userEvent.click(screen.getByRole('button', { name: th.addPair }));
    await back();

    // An early pattern unticked and ticked again, another ticked and unticked.
    const through = within(store('駅前店')).getByRole('checkbox', { name: '通し（10:00〜翌1:00）' });
    expect(through).toBeChecked();
    await userEvent.click(through);
    expect(isDirty()).toBe(true);
    await userEvent.click(through);
    await back();
    const early = within(store('本店')).getByRole('checkbox', { name: '早番（9:00〜18:00）' });
    await userEvent.click(early);
    expect(isDirty()).toBe(true);
    await userEvent.click(early);
    await back();
  });

  it('replaces a pair given in the other direction, refuses one store twice, and saves the three values', async () => {
    const { sent, save, isDirty } = mount('help', company({ travel: [{ storeA: 1, storeB: 2, minutes: 45 }] }));
    const rows = () => screen.queryAllByRole('row').map((row) => row.textContent);
    expect(rows()).toEqual(['本店 ↔ 駅前店45分通常の時間に戻す']);

    await userEvent.selectOptions(field(th.storeA), '3');
    await userEvent.selectOptions(field(th.storeB), '3');
    await userEvent.click(screen.getByRole('button', { name: th.addPair }));
    expect(screen.getByRole('alert')).toHaveTextContent(th.sameStore);
    expect(rows()).toHaveLength(1);

    await userEvent.selectOptions(field(th.storeA), '2');
    await userEvent.selectOptions(field(th.storeB), '1');
    await userEvent.clear(field(th.pairMinutes));
    await userEvent.type(field(th.pairMinutes), '20');
    await userEvent.click(screen.getByRole('button', { name: th.addPair }));
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(rows()).toEqual(['駅前店 ↔ 本店20分通常の時間に戻す']);

    await userEvent.click(within(store('本店')).getByRole('checkbox', { name: '遅番（17:00〜22:00）' }));
    await userEvent.click(save());
    expect(sent).toEqual([
      {
        op: 'rules',
        payload: {
          defaultTravelMinutes: 30,
          travel: [{ storeA: 2, storeB: 1, minutes: 20 }],
          earlyPatterns: [{ storeId: 1, patternId: 2 }],
        },
      },
    ]);
    expect(await screen.findByRole('status')).toHaveTextContent(th.saved);
    expect(isDirty()).toBe(false);
  });

  it('keeps the edits with the refusal, sends nothing out of limits, and puts the stored values back', async () => {
    const { sent, save, control, isDirty } = mount('help', company());
    await userEvent.clear(field(th.defaultMinutes));
    await userEvent.type(field(th.defaultMinutes), '181');
    await userEvent.click(save());
    expect(sent).toEqual([]);

    await userEvent.clear(field(th.defaultMinutes));
    await userEvent.type(field(th.defaultMinutes), '40');
    control.refuse = '早出として数える勤務パターンを選び直してください';
    await userEvent.click(save());
    expect(await screen.findByRole('alert')).toHaveTextContent(control.refuse);
    expect(field(th.defaultMinutes)).toHaveValue(40);
    expect(isDirty()).toBe(true);

    await userEvent.click(screen.getByRole('button', { name: th.revert }));
    expect(field(th.defaultMinutes)).toHaveValue(30);
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(isDirty()).toBe(false);
  });

  it('tells the screen it holds nothing unsaved when it goes', async () => {
    const { dirty, view } = mount('help', company());
    await userEvent.clear(field(th.defaultMinutes));
    expect(dirty.at(-1)).toBe(true);
    view.unmount();
    expect(dirty.at(-1)).toBe(false);
  });
});

describe('the planning policy panel', () => {
  const classOf = (name: string) => within(store('本店')).getByRole('combobox', { name });

  it('classifies patterns: "分類しない" changes nothing, and a class chosen and taken back leaves the policy as stored', async () => {
    const stored: ShiftClass[] = [{ storeId: 2, patternId: 5, kind: 'late' }];
    const { isDirty, save, sent } = mount(
      'planning',
      company({ planningPolicy: { ...snapshotOf().planningPolicy, shiftClasses: stored } }),
    );
    expect(within(store('駅前店')).getByRole('combobox', { name: '通し' })).toHaveValue('late');

    await userEvent.selectOptions(classOf('早番'), tp.classNone);
    expect(isDirty()).toBe(false);
    await userEvent.selectOptions(classOf('早番'), tp.classEarly);
    expect(isDirty()).toBe(true);
    await userEvent.selectOptions(classOf('早番'), tp.classNone);
    expect(isDirty()).toBe(false);
    expect(save()).toBeDisabled();

    await userEvent.selectOptions(classOf('遅番'), tp.classLate);
    await userEvent.click(save());
    expect(sent[0]!.payload.policy).toMatchObject({
      shiftClasses: [...stored, { storeId: 1, patternId: 2, kind: 'late' }],
    });
    expect(await screen.findByRole('status')).toHaveTextContent(tp.saved);
    expect(isDirty()).toBe(false);
  });

  it('gives a person without a profile the full default profile on the first edit, and reads as saved once the core answers', async () => {
    const aoki: PersonProfile = { personId: 3, grade: 'junior', canClean: true, canClose: false, jinjerId: 'A-1' };
    const { sent, save, isDirty } = mount(
      'planning',
      company({ planningPolicy: { ...snapshotOf().planningPolicy, people: [aoki] } }),
    );
    expect(field(tp.gradeLabel('佐藤'))).toHaveValue('unspecified');
    expect(field(tp.canCleanLabel('佐藤'))).not.toBeChecked();

    await userEvent.selectOptions(field(tp.gradeLabel('佐藤')), tp.gradeSenior);
    await userEvent.click(field(tp.canCloseLabel('青木')));
    await userEvent.click(save());
    // The changed profiles move to the end, each whole and in the core's key order.
    expect(JSON.stringify(sent[0]!.payload.policy)).toBe(
      JSON.stringify({
        ...snapshotOf().planningPolicy,
        people: [
          { personId: 7, grade: 'senior', canClean: false, canClose: false, jinjerId: '' },
          { personId: 3, grade: 'junior', canClean: true, canClose: true, jinjerId: 'A-1' },
        ],
      }),
    );
    expect(await screen.findByRole('status')).toHaveTextContent(tp.saved);
    expect(isDirty()).toBe(false);
    expect(save()).toBeDisabled();
  });

  it('stores a jinjer number without the blanks around it and keeps the edits with the refusal', async () => {
    const { sent, save, control, isDirty } = mount('planning', company());
    await userEvent.type(field(tp.jinjerLabel('髙橋')), '  E 012  ');
    expect(field(tp.jinjerLabel('髙橋'))).toHaveValue('E012');
    await userEvent.click(field(tp.enabled));
    control.refuse = '職員の本部向け設定を確認してください';
    await userEvent.click(save());
    expect(sent[0]!.payload.policy).toMatchObject({
      enabled: true,
      people: [{ personId: 9, grade: 'unspecified', canClean: false, canClose: false, jinjerId: 'E012' }],
    });
    expect(await screen.findByRole('alert')).toHaveTextContent(control.refuse);
    expect(field(tp.jinjerLabel('髙橋'))).toHaveValue('E012');
    expect(field(tp.enabled)).toBeChecked();
    expect(isDirty()).toBe(true);
  });

  it('counts an emptied number as 0 and sends nothing while a limit is broken', async () => {
    const { sent, save } = mount(
      'planning',
      company({ planningPolicy: { ...snapshotOf().planningPolicy, restDaysPerBlock: 2, maxConsecutive: 5 } }),
    );
    await userEvent.clear(field(tp.restDays));
    expect(field(tp.restDays)).toHaveValue(0);
    await userEvent.clear(field(tp.maxConsecutive));
    await userEvent.type(field(tp.maxConsecutive), '32');
    await userEvent.click(save());
    expect(sent).toEqual([]);
    await userEvent.clear(field(tp.maxConsecutive));
    await userEvent.type(field(tp.maxConsecutive), '6');
    await userEvent.click(save());
    expect(sent[0]!.payload.policy).toMatchObject({ restDaysPerBlock: 0, maxConsecutive: 6 });
  });
});

describe('unsaved panels on the company screen', () => {
  beforeEach(() => {
    useMonthStore.setState(useMonthStore.getInitialState(), true);
    useMonthStore.setState({ year: 2027, month: 1 });
  });

  it('hold the tab and the month while they have unsaved edits, and say so in the footer', async () => {
    const fake = installFakeBridge({ company_command: company() as never });
    render(<CompanyScreen />);
    const tab = (name: string) => screen.getByRole('button', { name });
    const foot = () => screen.getAllByRole('status').find((line) => line.textContent?.endsWith(t.footTail));
    await userEvent.click(await screen.findByRole('button', { name: t.tabs.help }));
    await userEvent.clear(await screen.findByLabelText(th.defaultMinutes));
    expect(foot()).toHaveTextContent(t.footHelp);

    await userEvent.click(tab(t.tabs.planning));
    expect(screen.getAllByRole('alert')[0]).toHaveTextContent(t.switchHelp);
    await userEvent.click(tab(t.nextMonthLabel));
    expect(screen.getAllByRole('alert')[0]).toHaveTextContent(t.monthHelp);
    expect(screen.getByText(t.yearMonth(2027, 1))).toBeInTheDocument();

    await userEvent.click(tab(th.revert));
    await userEvent.click(tab(t.tabs.planning));
    await userEvent.click(await screen.findByLabelText(tp.enabled));
    expect(foot()).toHaveTextContent(t.footPlanning);
    await userEvent.click(tab(t.tabs.stores));
    expect(screen.getAllByRole('alert')[0]).toHaveTextContent(t.switchPlanning);
    await userEvent.click(tab(t.nextMonthLabel));
    expect(screen.getAllByRole('alert')[0]).toHaveTextContent(t.monthPlanning);

    await userEvent.click(tab(tp.revert));
    await userEvent.click(tab(t.tabs.stores));
    expect(await screen.findByRole('button', { name: t.generate })).toBeInTheDocument();
    expect(foot()).toHaveTextContent(t.footSaved);
    expect(fake.argsOf('company_command').every((args) => (args as { op: string }).op === 'snapshot')).toBe(true);
  });
});
