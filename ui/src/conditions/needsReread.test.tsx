import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactElement } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { NeedCell, PlanInput } from '../api/types';
import { normalDayNeed } from '../roster/dialogs/MakeDialog';
import { useMonthStore } from '../state/monthStore';
import { installFakeBridge } from '../test/fakeBridge';
import { CalendarCard } from './CalendarCard';
import { NeedsCard } from './NeedsCard';
import { seedStores } from './testStores';

const noRules = { openingHours: [], weekdayNeeds: [], profiles: [], dateNeeds: [], pairs: [], patternRules: [] };

// A three-day month whose days all need what the usual needs say: saving them changes the plan.
function world() {
  let usual = 10;
  const plan = (): PlanInput => ({
    year: 2027,
    month: 1,
    days: [0, 1, 2].map((index) => ({ index, date: `2027-01-0${index + 1}`, weekday: (index + 5) % 7, open: true, kind: 'normal', note: '' })),
    roles: [],
    patterns: [],
    needs: [0, 1, 2].map((day) => ({ day, roleId: 1, patternId: 1, count: usual })),
    rules: noRules,
  });
  const saved = (cells: NeedCell[]) => {
    usual = cells.reduce((sum, cell) => sum + cell.count, 0);
    return null;
  };
  return installFakeBridge({
    get_needs: [{ roleId: 1, patternId: 1, count: 10 }],
    get_need_override: [],
    save_needs: ({ cells }) => saved(cells),
    save_need_override: ({ cells }) => saved(cells),
    list_calendar: [],
    list_wishes: [],
    build_plan_input: plan,
  });
}

const field = (name: string) => screen.getByRole('textbox', { name });

beforeEach(() => {
  seedStores();
  useMonthStore.setState({ needByDay: [10, 10, 10] });
});

describe('a save of the needs', () => {
  const pickDay = () => userEvent.click(screen.getByRole('button', { name: /^1月1日（金）/ }));
  it.each<[string, ReactElement, () => Promise<unknown>, string]>([
    ['the usual needs', <NeedsCard onSaved={() => undefined} />, async () => undefined, '6'],
    ['one day’s own numbers', <CalendarCard onSaved={() => undefined} />, pickDay, '6'],
    // Full-width digits from the input method are the same count, never 0 (which would delete it).
    ['the usual needs typed full-width', <NeedsCard onSaved={() => undefined} />, async () => undefined, '６'],
    ['one day’s own numbers typed full-width', <CalendarCard onSaved={() => undefined} />, pickDay, '６'],
  ])('of %s reads the month again for the count row and the make dialog', async (_what, card, open, typed) => {
    world();
    render(card);
    await open();
    await waitFor(() => expect(field('ホール・早番')).toHaveValue('10'));
    await userEvent.clear(field('ホール・早番'));
    await userEvent.type(field('ホール・早番'), typed);
    await userEvent.click(screen.getByRole('button', { name: '保存する' }));
    await waitFor(() => expect(useMonthStore.getState().needByDay).toEqual([6, 6, 6]));
    expect(normalDayNeed(useMonthStore.getState())).toBe(6);
  });
});
