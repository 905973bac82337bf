// The end-to-end suites that run on Vitest (e2e/**/*.spec.ts importing "vitest"), in Node,
// against the stand-in that e2e/run.sh starts for each file. Within one run the files go one
// after another: they would share that stand-in.
import { defineConfig } from 'vitest/config';

const standIn = process.env.TAVLO_STAND_IN_URL ?? '';

export default defineConfig({
  test: {
    root: new URL('..', import.meta.url).pathname,
    include: ['e2e/**/*.spec.ts'],
    // The WebDriver suites run through e2e/webdriver/run.sh, each in a sealed session.
    exclude: ['e2e/webdriver/**', '**/node_modules/**'],
    environment: 'node',
    fileParallelism: false,
    // The clock matrix runs only the cases marked as depending on the day or the hour
    // (tools/clock-matrix.sh); every other run runs every case.
    testNamePattern: process.env.TAVLO_TEST_NAME_PATTERN || undefined,
    testTimeout: 60_000,
    // Set-ups load harness pages whose modules the test server prepares on first use: slow
    // while other files run beside them.
    hookTimeout: 180_000,
    // A poll that names no deadline of its own waits as long as a loaded machine may need.
    expect: { poll: { timeout: 15_000 } },
    // The service client reads its configuration from these, in Node as in a build.
    env:
      standIn === ''
        ? {}
        : { API_BASE_URL: `${standIn}/api/v1/development`, SOCKET_ORIGIN: standIn },
  },
});
