import '@testing-library/jest-dom/vitest';
import { afterEach, vi } from 'vitest';

// Node-environment files load this too: the DOM helpers only where there is a DOM.
if (typeof document !== 'undefined') {
  await import('./test-setup-dom');
}

// Every case starts from a clean slate, even after the one before it timed out half-way: its
// fake clock, spies and stubbed globals go with it. A file's own afterEach runs before this one.
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});
