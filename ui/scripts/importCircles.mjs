#!/usr/bin/env node
// Finds the import circles among the interface's own modules: `node scripts/importCircles.mjs`
// prints each group of files that import one another round, or "no import circles".
//
// A circle is read from the source text, type-only imports included: a type that two files pass
// back and forth ties them as tightly as a value does, and the first value added to it would
// start the pair loading half-done modules.

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const sourceEnds = ['.ts', '.tsx'];

// Every `import … from '…'`, `export … from '…'`, `import '…'` and `import('…')`; the statement
// begins a line, so a text that merely quotes one is not taken for it.
const importPatterns = [
  /^\s*(?:import|export)\b[^;'"`]*?\bfrom\s*['"]([^'"]+)['"]/gm,
  /^\s*import\s*['"]([^'"]+)['"]/gm,
  /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g,
];

function sourceFiles(folder) {
  const found = [];
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) found.push(...sourceFiles(path));
    else if (sourceEnds.some((end) => name.endsWith(end)) && !name.endsWith('.d.ts')) found.push(path);
  }
  return found;
}

// The file a relative specifier names, or null for a package, a style sheet or anything else
// that is not one of our modules.
function resolved(from, specifier, known) {
  if (!specifier.startsWith('.')) return null;
  const base = resolve(dirname(from), specifier);
  const tries = [base, ...sourceEnds.map((end) => base + end), ...sourceEnds.map((end) => join(base, 'index' + end))];
  return tries.find((path) => known.has(path)) ?? null;
}

// Each module's imports of our own modules, by path relative to `root`, the separator '/'.
export function importGraph(root) {
  const files = sourceFiles(root);
  const known = new Set(files);
  const name = (path) => relative(root, path).split(sep).join('/');
  const graph = new Map();
  for (const file of files) {
    const text = readFileSync(file, 'utf8');
    const targets = new Set();
    for (const pattern of importPatterns) {
      for (const match of text.matchAll(pattern)) {
        const target = resolved(file, match[1], known);
        if (target !== null) targets.add(name(target));
      }
    }
    graph.set(name(file), [...targets].sort());
  }
  return graph;
}

// The groups of modules that reach one another through their imports (the strongly connected
// components of more than one module, or of one that imports itself), each sorted, the groups
// sorted by their first module.
export function importCircles(root) {
  const graph = importGraph(root);
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const circles = [];
  let next = 0;

  // Tarjan's algorithm, with an explicit stack so a long chain of imports cannot overflow it.
  for (const start of graph.keys()) {
    if (index.has(start)) continue;
    const work = [[start, 0]];
    while (work.length > 0) {
      const frame = work[work.length - 1];
      const [node, edge] = frame;
      if (edge === 0) {
        index.set(node, next);
        low.set(node, next);
        next += 1;
        stack.push(node);
        onStack.add(node);
      }
      const targets = graph.get(node) ?? [];
      if (edge < targets.length) {
        frame[1] += 1;
        const target = targets[edge];
        if (!index.has(target)) work.push([target, 0]);
        else if (onStack.has(target)) low.set(node, Math.min(low.get(node), index.get(target)));
        continue;
      }
      work.pop();
      if (work.length > 0) {
        const parent = work[work.length - 1][0];
        low.set(parent, Math.min(low.get(parent), low.get(node)));
      }
      if (low.get(node) === index.get(node)) {
        const group = [];
        let member;
        do {
          member = stack.pop();
          onStack.delete(member);
          group.push(member);
        } while (member !== node);
        if (group.length > 1 || targets.includes(node)) circles.push(group.sort());
      }
    }
  }
  return circles.sort((a, b) => (a[0] < b[0] ? -1 : 1));
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'src');
  const circles = importCircles(root);
  const graph = importGraph(root);
  if (circles.length === 0) console.log('no import circles');
  for (const circle of circles) {
    console.log(`circle of ${circle.length}:`);
    const members = new Set(circle);
    for (const file of circle) {
      const inside = graph.get(file).filter((target) => members.has(target));
      console.log(`  ${file} -> ${inside.join(', ')}`);
    }
  }
  process.exitCode = circles.length === 0 ? 0 : 1;
}
