import { describe, expect, it } from 'vitest';

// Every module of the interface, as text, keyed by its path from this folder ("./state/x.ts").
const sources = import.meta.glob<string>(['./**/*.ts', './**/*.tsx', '!./**/*.test.ts', '!./**/*.test.tsx'], {
  query: '?raw',
  import: 'default',
  eager: true,
});

// Imports that stay at run time: `import type` and `export type` vanish in the build; an
// `import { type X }` stays as an import of the module.
const importPattern = /\b(?:import|export)\s+(type\s+)?(?:[^'";]*?\sfrom\s+)?['"](\.\.?\/[^'"]+)['"]/g;

function resolve(from: string, spec: string): string | null {
  const parts = from.split('/').slice(0, -1);
  for (const part of spec.split('/')) {
    if (part === '..') parts.pop();
    else if (part !== '.') parts.push(part);
  }
  const base = parts.join('/');
  return [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`, `${base}/index.tsx`].find((p) => p in sources) ?? null;
}

function importsOf(file: string): string[] {
  const found: string[] = [];
  for (const [, typeOnly, spec] of (sources[file] ?? '').matchAll(importPattern)) {
    const target = !typeOnly && spec ? resolve(file, spec) : null;
    if (target) found.push(target);
  }
  return found;
}

function cycles(): string[] {
  const state = new Map<string, 'open' | 'done'>();
  const path: string[] = [];
  const found: string[] = [];
  const visit = (file: string) => {
    state.set(file, 'open');
    path.push(file);
    for (const next of importsOf(file)) {
      if (state.get(next) === 'open') found.push([...path.slice(path.indexOf(next)), next].join(' -> '));
      else if (!state.has(next)) visit(next);
    }
    path.pop();
    state.set(file, 'done');
  };
  for (const file of Object.keys(sources).sort()) if (!state.has(file)) visit(file);
  return found;
}

// A module that imports one that imports it back runs half-made when either is loaded first.
describe('the interface modules', () => {
  it('are read and resolved', () => {
    expect(Object.keys(sources)).toContain('./state/rosterStore.ts');
    expect(importsOf('./state/rosterStore.ts')).toContain('./state/queue.ts');
  });

  it('import one another one way only', () => {
    expect(cycles()).toEqual([]);
  });
});
