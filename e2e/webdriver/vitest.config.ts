// The WebDriver suites of the real program (e2e/webdriver/*.spec.ts). e2e/webdriver/run.sh runs
// each file on its own in a sealed session; the tests of one file run one after another.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    root: new URL('../..', import.meta.url).pathname,
    include: ['e2e/webdriver/**/*.spec.ts'],
    environment: 'node',
    fileParallelism: false,
    // The clock matrix runs only the cases marked as depending on the day or the hour
    // (tools/clock-matrix.sh); every other run runs every case.
    testNamePattern: process.env.TAVLO_TEST_NAME_PATTERN || undefined,
    // A start of the real program, sign-in and a few screens on a loaded two-core machine.
    testTimeout: 180_000,
    hookTimeout: 60_000,
  },
});
