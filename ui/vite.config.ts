/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The page is served by the program itself from memory, under a policy that allows nothing but
// its own files: no inline script, no inline style, nothing fetched from elsewhere.
export default defineConfig({
  plugins: [react()],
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
