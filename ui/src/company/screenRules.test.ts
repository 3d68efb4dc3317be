import { describe, expect, it } from 'vitest';
import { texts } from '../lib/texts';
import { monthRefusal, noPanelFlags, steppedMonth, tabRefusal, type PanelFlags } from './screenRules';

const t = texts.company;
const flags = (over: Partial<PanelFlags>): PanelFlags => ({ ...noPanelFlags, ...over });

describe('what keeps the company screen on its tab and month', () => {
  it.each([
    [flags({ recordsEditorOpen: true, costUnsaved: true }), true, t.switchRecords, t.switchRecords],
    [flags({ costUnsaved: true, helpUnsaved: true }), false, t.switchCost, t.switchCost],
    [flags({ helpUnsaved: true, planningUnsaved: true }), true, t.switchHelp, t.monthHelp],
    [flags({ planningUnsaved: true }), true, t.switchPlanning, t.monthPlanning],
    [noPanelFlags, true, t.switchConditions, t.monthConditions],
    [noPanelFlags, false, null, null],
  ])('refuses by the first rule that holds (%#)', (panel, draft, leaving, stepping) => {
    expect(tabRefusal(panel, draft, 'conditions', 'issues')).toBe(leaving);
    expect(monthRefusal(panel, draft)).toBe(stepping);
  });

  it('lets the unsaved panels and the draft reload their own tab, and a draft of another tab go', () => {
    expect(tabRefusal(flags({ helpUnsaved: true, planningUnsaved: true }), true, 'conditions', 'conditions')).toBeNull();
    expect(tabRefusal(noPanelFlags, true, 'issues', 'stores')).toBeNull();
  });

  it('steps across the year and stops at the ends of 2000 to 2100', () => {
    expect(steppedMonth(2026, 12, 1)).toEqual({ year: 2027, month: 1 });
    expect(steppedMonth(2027, 1, -1)).toEqual({ year: 2026, month: 12 });
    expect(steppedMonth(2100, 12, 1)).toBeNull();
    expect(steppedMonth(2000, 1, -1)).toBeNull();
  });
});
