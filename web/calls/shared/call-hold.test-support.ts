// Test support: the page storage a call window's hold lives in, which outlives one session the
// way a page's session storage outlives its engine process, and what the shell was told.
import type { CallHoldReporter } from './call-hold';

export interface HoldPage {
  readonly storage: Storage;
  /** The held call of each report to the shell, in order. */
  readonly reports: (string | null)[];
  readonly report: CallHoldReporter;
}

export function holdPage(): HoldPage {
  const items = new Map<string, string>();
  const storage: Storage = {
    get length() {
      return items.size;
    },
    clear: () => {
      items.clear();
    },
    getItem: (key) => items.get(key) ?? null,
    key: (index) => [...items.keys()][index] ?? null,
    removeItem: (key) => {
      items.delete(key);
    },
    setItem: (key, value) => {
      items.set(key, value);
    },
  };
  const reports: (string | null)[] = [];
  return {
    storage,
    reports,
    report: (callId) => {
      reports.push(callId);
      return Promise.resolve();
    },
  };
}
