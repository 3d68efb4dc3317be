// The interface benchmarks run with the browser tests' Playwright and harness, one at a time so
// that nothing else in the suite competes for the cores while they measure. No import here: the
// package lives in e2e/node_modules, which this folder does not see.
export default {
  testDir: '.',
  testMatch: '*.bench.ts',
  outputDir: '../../e2e/test-results/bench',
  timeout: 600_000,
  workers: 1,
  reporter: [['list']],
  use: {
    browserName: 'chromium',
    headless: true,
    viewport: { width: 1366, height: 800 },
    locale: 'ja-JP',
    launchOptions: {
      executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--no-first-run',
      ],
    },
  },
};
