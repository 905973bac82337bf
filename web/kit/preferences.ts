// Interface preferences kept in the web view's local storage. Storage may be disabled, refuse
// access, throw on quota or hold text another build wrote: none of that may stop the window from
// starting, so every read falls back to "nothing stored" and every write failure is dropped.

export type PreferenceKey = `tavlo-desktop-${string}`;

export const PREFERENCE_KEYS = {
  density: 'tavlo-desktop-density',
  sidebarWidth: 'tavlo-desktop-sidebar-width',
  composerExpanded: 'tavlo-desktop-composer-expanded',
  colorMode: 'tavlo-desktop-color-mode',
} as const satisfies Record<string, PreferenceKey>;

function storage(): Storage | null {
  if (typeof window === 'undefined') {
    return null;
  }
  // Reading the property itself throws in some locked-down contexts.
  return window.localStorage;
}

/** The stored text of a preference, or null when nothing usable is stored. */
export function readPreference(key: PreferenceKey): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores a preference; a failing storage is ignored so the caller's state still changes. */
export function writePreference(key: PreferenceKey, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // Quota, privacy mode or a disabled storage: the choice holds for this window only.
  }
}
