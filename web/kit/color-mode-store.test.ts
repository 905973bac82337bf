import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  applyColorMode,
  colorModeStore,
  createColorModeStore,
  getResolvedTheme,
  resolveColorMode,
  setColorMode,
  subscribeResolvedTheme,
  syncDocumentColorMode,
  useResolvedTheme,
} from './color-mode-store';
import { PREFERENCE_KEYS } from './preferences';
import { fakeSystemScheme } from './fake-system-scheme.test-support';

beforeEach(() => {
  document.documentElement.removeAttribute('data-theme');
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  localStorage.clear();
  colorModeStore.setState({ colorMode: 'system' });
});

describe('colour mode store', () => {
  it.each([
    [null, 'system'],
    ['light', 'light'],
    ['dark', 'dark'],
    ['system', 'system'],
    ['Dark', 'system'],
    ['"dark"', 'system'],
  ])('reads a stored mode of %j as %s', (stored, expected) => {
    if (stored !== null) {
      localStorage.setItem(PREFERENCE_KEYS.colorMode, stored);
    }
    expect(createColorModeStore().getState().colorMode).toBe(expected);
  });

  it('stores the chosen mode', () => {
    const store = createColorModeStore();
    store.getState().setColorMode('dark');
    expect(store.getState().colorMode).toBe('dark');
    expect(localStorage.getItem(PREFERENCE_KEYS.colorMode)).toBe('dark');
  });

  it('starts as system and still switches when local storage fails', () => {
    localStorage.setItem(PREFERENCE_KEYS.colorMode, 'dark');
    const refuse = () => {
      throw new DOMException('The operation is insecure.', 'SecurityError');
    };
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(refuse);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(refuse);

    const store = createColorModeStore();
    expect(store.getState().colorMode).toBe('system');
    store.getState().setColorMode('light');
    expect(store.getState().colorMode).toBe('light');
  });
});

describe('resolving the colour mode', () => {
  it.each([
    ['light', false, 'light'],
    ['light', true, 'light'],
    ['dark', false, 'dark'],
    ['system', false, 'light'],
    ['system', true, 'dark'],
  ] as const)('%s with the system dark=%s is %s', (mode, prefersDark, expected) => {
    expect(resolveColorMode(mode, prefersDark)).toBe(expected);
  });

  it('counts as light where the system preference cannot be read', () => {
    const store = createColorModeStore();
    expect(getResolvedTheme(store)).toBe('light');
  });

  it('tells subscribers when the system switches while the mode is system, and only then', () => {
    const system = fakeSystemScheme(false);
    const store = createColorModeStore();
    const seen: string[] = [];
    const stop = subscribeResolvedTheme((theme) => seen.push(theme), store);

    system.switchTo(true);
    store.getState().setColorMode('dark');
    system.switchTo(false);
    store.getState().setColorMode('system');
    stop();
    system.switchTo(true);

    expect(seen).toEqual(['dark', 'light']);
    expect(system.listenerCount()).toBe(0);
  });

  it('re-renders the theme hook when the system appearance changes', () => {
    const system = fakeSystemScheme(false);
    const { result } = renderHook(() => useResolvedTheme());
    expect(result.current).toBe('light');

    act(() => {
      system.switchTo(true);
    });
    expect(result.current).toBe('dark');

    act(() => {
      setColorMode('light');
    });
    expect(result.current).toBe('light');
  });
});

describe('the document theme attribute', () => {
  it('sets data-theme for light and dark and removes it for system', () => {
    const root = document.documentElement;
    applyColorMode('dark', root);
    expect(root.getAttribute('data-theme')).toBe('dark');
    applyColorMode('light', root);
    expect(root.getAttribute('data-theme')).toBe('light');
    applyColorMode('system', root);
    expect(root.hasAttribute('data-theme')).toBe(false);
  });

  it('follows the store until stopped', () => {
    const store = createColorModeStore();
    store.getState().setColorMode('dark');
    const stop = syncDocumentColorMode(store);
    expect(document.documentElement.dataset.theme).toBe('dark');

    store.getState().setColorMode('system');
    expect(document.documentElement.hasAttribute('data-theme')).toBe(false);

    stop();
    store.getState().setColorMode('light');
    expect(document.documentElement.hasAttribute('data-theme')).toBe(false);
  });
});
