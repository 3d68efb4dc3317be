/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';

// The page's components come in a file the entry imports once it has sent the start's requests
// (src/main.tsx): the head asks for that file beside the entry, so that the browser reads it
// while the entry runs and the core answers, rather than only once the entry has asked for it.
function preloadPage(): Plugin {
  return {
    name: 'preload-page',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, { bundle }) {
        return Object.values(bundle ?? {})
          .filter((chunk) => chunk.type === 'chunk' && chunk.isDynamicEntry && chunk.moduleIds.some((id) => id.endsWith('/src/app/root.tsx')))
          .map((chunk) => ({
            tag: 'link',
            attrs: { rel: 'modulepreload', href: `/${chunk.fileName}` },
            injectTo: 'head' as const,
          }));
      },
    },
  };
}

// The page is served by the program itself from memory, under a policy that allows nothing but
// its own files: no inline script, no inline style, nothing fetched from elsewhere.
export default defineConfig({
  plugins: [react(), preloadPage()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Fonts stay files of their own; inlining them as data addresses would break the policy.
    assetsInlineLimit: 0,
    // The one window runs the WebKit of Debian 12 and the browser face a current Chromium.
    target: 'es2022',
    cssCodeSplit: false,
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
