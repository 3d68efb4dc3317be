import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { importCircles } from './importCircles.mjs';

const src = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'src');

describe('import circles', () => {
  it('leave no module of the interface importing itself round', () => {
    expect(importCircles(src)).toEqual([]);
  });

  describe('the checker', () => {
    let root = '';
    afterEach(() => rmSync(root, { recursive: true, force: true }));

    function tree(files) {
      root = mkdtempSync(join(tmpdir(), 'circles-'));
      for (const [path, text] of Object.entries(files)) {
        mkdirSync(dirname(join(root, path)), { recursive: true });
        writeFileSync(join(root, path), text);
      }
      return importCircles(root);
    }

    it('finds rings made by type imports, re-exports, folder indexes, lazy imports and a file importing itself', () => {
      const circles = tree({
        'a/Screen.tsx': "import type { Op } from './Dialog';\nimport styles from './Screen.module.css';\n",
        'a/Dialog.tsx': "import {\n  type Op,\n  other,\n} from './Screen';\n",
        'b/index.ts': "export { c } from './c';\n",
        'b/c.ts': "export const c = () => import('../b');\n",
        'd/one.ts': "import './two';\n",
        'd/two.ts': "import { three } from './three.ts';\n",
        'd/three.ts': "import { one } from './one';\n",
        'e/self.ts': "import { self } from './self';\n",
        // A chain, a package and text that only quotes an import are no rings.
        'f/top.ts': "import { low } from './low';\nimport { create } from 'zustand';\n",
        'f/low.ts': "const hint = \"import { top } from './top'\";\n",
      });
      expect(circles).toEqual([
        ['a/Dialog.tsx', 'a/Screen.tsx'],
        ['b/c.ts', 'b/index.ts'],
        ['d/one.ts', 'd/three.ts', 'd/two.ts'],
        ['e/self.ts'],
      ]);
    });
  });
});
