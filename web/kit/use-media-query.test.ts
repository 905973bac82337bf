import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { NARROW_LAYOUT_QUERY, useNarrowLayout } from './use-narrow-layout';
import { REDUCED_MOTION_QUERY, useReducedMotion } from './use-reduced-motion';

/** A matchMedia whose answers the test changes, notifying listeners as a browser would. */
function installMatchMedia(initial: Record<string, boolean>) {
  const state = { ...initial };
  const listeners = new Map<string, Set<() => void>>();
  window.matchMedia = (query: string) =>
    ({
      get matches() {
        return state[query] ?? false;
      },
      media: query,
      addEventListener: (_: string, listener: () => void) => {
        const set = listeners.get(query) ?? new Set();
        set.add(listener);
        listeners.set(query, set);
      },
      removeEventListener: (_: string, listener: () => void) => {
        listeners.get(query)?.delete(listener);
      },
    }) as unknown as MediaQueryList;
  return (query: string, matches: boolean) => {
    state[query] = matches;
    for (const listener of listeners.get(query) ?? []) listener();
  };
}

afterEach(() => {
  Reflect.deleteProperty(window, 'matchMedia');
});

describe('media query hooks', () => {
  it.each([
    ['useNarrowLayout', NARROW_LAYOUT_QUERY, useNarrowLayout],
    ['useReducedMotion', REDUCED_MOTION_QUERY, useReducedMotion],
  ])('%s follows its query', (_, query, hook) => {
    const change = installMatchMedia({ [query]: true });
    const { result } = renderHook(hook);
    expect(result.current).toBe(true);
    act(() => {
      change(query, false);
    });
    expect(result.current).toBe(false);
  });

  it('reads false where media queries are unavailable', () => {
    Reflect.deleteProperty(window, 'matchMedia');
    expect(renderHook(useNarrowLayout).result.current).toBe(false);
    expect(renderHook(useReducedMotion).result.current).toBe(false);
  });

  it('uses the narrow layout breakpoint of the stylesheet', () => {
    expect(NARROW_LAYOUT_QUERY).toBe('(max-width: 800px)');
  });
});
