/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';

// The page's typeface is asked for as soon as the page's head is read, beside its script, so that
// the first drawing of the page already has it: found only through the style sheet, the faces
// arrived after the first drawing, and each arrival laid the whole page out again.
function preloadFonts(): Plugin {
  return {
    name: 'preload-fonts',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, { bundle }) {
        return Object.keys(bundle ?? {})
          .filter((file) => /noto-sans-jp-japanese-\d+-normal-[^/]*\.woff2$/.test(file))
          .sort()
          .map((file) => ({
            tag: 'link',
            attrs: { rel: 'preload', href: `/${file}`, as: 'font', type: 'font/woff2', crossorigin: '' },
            injectTo: 'head' as const,
          }));
      },
    },
  };
}

// The page is served by the program itself from memory, under a policy that allows nothing but
// its own files: no inline script, no inline style, nothing fetched from elsewhere.
export default defineConfig({
  plugins: [react(), preloadFonts()],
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
