// The colour mode the user chose, and how it becomes light or dark for this window. "system"
// leaves the decision to the operating system: the document carries no data-theme then, and the
// stylesheet follows the system preference by itself.
import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { useSyncExternalStore } from 'react';
import { PREFERENCE_KEYS, readPreference, writePreference } from './preferences';

export type ColorMode = 'light' | 'dark' | 'system';

export type ResolvedTheme = 'light' | 'dark';

export const COLOR_SCHEME_QUERY = '(prefers-color-scheme: dark)';

export function readStoredColorMode(): ColorMode {
  const stored = readPreference(PREFERENCE_KEYS.colorMode);
  return stored === 'light' || stored === 'dark' ? stored : 'system';
}

export interface ColorModeState {
  colorMode: ColorMode;
  setColorMode: (mode: ColorMode) => void;
}

/** A fresh store with the mode read from local storage now. */
export function createColorModeStore(): StoreApi<ColorModeState> {
  return createStore<ColorModeState>()((set) => ({
    colorMode: readStoredColorMode(),
    setColorMode: (mode) => {
      writePreference(PREFERENCE_KEYS.colorMode, mode);
      set({ colorMode: mode });
    },
  }));
}

/** The window's one colour-mode store, created when the web client starts. */
export const colorModeStore = createColorModeStore();

export const { setColorMode } = colorModeStore.getState();

function systemColorSchemeQuery(): MediaQueryList | null {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') {
    return null;
  }
  return window.matchMedia(COLOR_SCHEME_QUERY);
}

/** Whether the operating system asks for a dark appearance; false where it cannot be asked. */
export function systemPrefersDark(): boolean {
  return systemColorSchemeQuery()?.matches ?? false;
}

/** Calls the listener whenever the system's light/dark preference changes. */
export function subscribeSystemColorScheme(listener: (prefersDark: boolean) => void): () => void {
  const query = systemColorSchemeQuery();
  if (!query) {
    return () => undefined;
  }
  const onChange = (event: MediaQueryListEvent) => {
    listener(event.matches);
  };
  query.addEventListener('change', onChange);
  return () => {
    query.removeEventListener('change', onChange);
  };
}

export function resolveColorMode(mode: ColorMode, prefersDark: boolean): ResolvedTheme {
  switch (mode) {
    case 'light':
    case 'dark':
      return mode;
    case 'system':
      return prefersDark ? 'dark' : 'light';
  }
}

/** Light or dark for this window now, from the store's mode and the system preference. */
export function getResolvedTheme(store: StoreApi<ColorModeState> = colorModeStore): ResolvedTheme {
  return resolveColorMode(store.getState().colorMode, systemPrefersDark());
}

/** Calls the listener with the new theme whenever the mode or the system preference changes it. */
export function subscribeResolvedTheme(
  listener: (theme: ResolvedTheme) => void,
  store: StoreApi<ColorModeState> = colorModeStore,
): () => void {
  let current = getResolvedTheme(store);
  const check = () => {
    const next = getResolvedTheme(store);
    if (next !== current) {
      current = next;
      listener(next);
    }
  };
  const stopStore = store.subscribe(check);
  const stopSystem = subscribeSystemColorScheme(check);
  return () => {
    stopStore();
    stopSystem();
  };
}

/** Puts the mode on the element as data-theme; "system" removes it so the system decides. */
export function applyColorMode(mode: ColorMode, element: Element = document.documentElement): void {
  if (mode === 'system') {
    element.removeAttribute('data-theme');
  } else {
    element.setAttribute('data-theme', mode);
  }
}

/** Applies the store's mode to the document now and on every change; returns the stop function. */
export function syncDocumentColorMode(
  store: StoreApi<ColorModeState> = colorModeStore,
  element: Element = document.documentElement,
): () => void {
  applyColorMode(store.getState().colorMode, element);
  return store.subscribe((state, previous) => {
    if (state.colorMode !== previous.colorMode) {
      applyColorMode(state.colorMode, element);
    }
  });
}

export function useColorMode(): ColorMode {
  return useStore(colorModeStore, (state) => state.colorMode);
}

/** Light or dark, re-rendering when the mode or the system preference changes. */
export function useResolvedTheme(): ResolvedTheme {
  return useSyncExternalStore(subscribeResolvedTheme, getResolvedTheme, () => 'light');
}
