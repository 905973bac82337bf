// Test support: a system appearance the test can switch, standing in for the web view's
// prefers-color-scheme media query.
import { act } from '@testing-library/react';
import { vi } from 'vitest';
import { COLOR_SCHEME_QUERY } from './color-mode-store';

export function fakeSystemScheme(initiallyDark: boolean) {
  let dark = initiallyDark;
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  vi.stubGlobal('matchMedia', (query: string) => ({
    media: query,
    get matches() {
      return query === COLOR_SCHEME_QUERY && dark;
    },
    addEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => {
      listeners.add(listener);
    },
    removeEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => {
      listeners.delete(listener);
    },
  }));
  return {
    switchTo(nextDark: boolean) {
      dark = nextDark;
      // Rendered components may react to the change: let React settle inside act().
      act(() => {
        for (const listener of listeners) listener({ matches: nextDark } as MediaQueryListEvent);
      });
    },
    listenerCount: () => listeners.size,
  };
}
