import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Pattern } from '../api/types';
import { PatternRow } from './PatternRow';

const early: Pattern = { id: 5, name: '早番', startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 };

const row = (pattern: Pattern) => (
  <table>
    <tbody>
      <PatternRow pattern={pattern} onSave={vi.fn(async () => null)} onDelete={vi.fn()} />
    </tbody>
  </table>
);

describe('PatternRow', () => {
  it('keeps what is being typed when the list is read again unchanged, and takes a pattern that did change', () => {
    const { rerender } = render(row(early));
    const name = screen.getByRole('textbox', { name: '早番の名前' });
    fireEvent.change(name, { target: { value: '朝番' } });
    // A late answer of the list: the same pattern, as a new object.
    rerender(row({ ...early }));
    expect(name).toHaveValue('朝番');
    // The pattern saved meanwhile (here or by another screen): the row shows what is stored.
    rerender(row({ ...early, name: '朝の番', startMin: 480 }));
    expect(screen.getByRole('textbox', { name: '朝の番の名前' })).toHaveValue('朝の番');
    expect(screen.getByRole('textbox', { name: '朝の番のはじまり' })).toHaveValue('8:00');
  });
});
