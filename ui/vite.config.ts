/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';

// The page comes in two files, named in this order in the head: the entry (src/main.tsx), which
// sends the start's requests, and the page's components with the engine that draws them
// (src/app/root.tsx), which draws once the answers are in. Both are read and compiled at once,
// side by side; the small one runs first, so the core answers while the large one is still being
// read. Two scripts named in index.html would be built into one file, so the second one is named
// here: as its source for the development server, as its built file for the program.
const PAGE_SOURCE = 'src/app/root.tsx';

function pageScript(): Plugin {
  return {
    name: 'page-script',
    transformIndexHtml: {
      order: 'post',
      handler(_html, { bundle }) {
        const src = bundle
          ? Object.values(bundle).find((chunk) => chunk.type === 'chunk' && chunk.isEntry && chunk.name === 'root')?.fileName
          : PAGE_SOURCE;
        if (src === undefined) throw new Error('the build has no page file');
        return [{ tag: 'script', attrs: { type: 'module', crossorigin: true, src: `/${src}` }, injectTo: 'head' as const }];
      },
    },
  };
}

// The page is served by the program itself from memory, under a policy that allows nothing but
// its own files: no inline script, no inline style, nothing fetched from elsewhere.
export default defineConfig({
  plugins: [react(), pageScript()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Fonts stay files of their own; inlining them as data addresses would break the policy.
    assetsInlineLimit: 0,
    // The one window runs the WebKit of Debian 12 and the browser face a current Chromium.
    target: 'es2022',
    cssCodeSplit: false,
    rollupOptions: { input: { index: 'index.html', root: PAGE_SOURCE } },
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 2048,
  },
  test: {
    environment: 'jsdom',
    // Each file still gets a page and a module graph of its own, in a fresh context; the workers
    // that hold those contexts stay, so the page library is loaded once per worker and not once
    // per file, which was half of the suite's time.
    pool: 'vmThreads',
    setupFiles: ['./src/test/setup.ts'],
    // The suite runs beside the program's own tests; a busy machine must not fail a sound test.
    testTimeout: 30000,
    css: { modules: { classNameStrategy: 'non-scoped' } },
  },
});
