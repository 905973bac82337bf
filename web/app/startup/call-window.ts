// A window whose own address carries `callWindow` ("person" or "group") is a call window; any
// other value, or none, is the main window.

export type CallWindowKind = 'person' | 'group';

export const CALL_WINDOW_QUERY_KEY = 'callWindow';

export function readCallWindowKind(search: string = window.location.search): CallWindowKind | null {
  const value = new URLSearchParams(search).get(CALL_WINDOW_QUERY_KEY);
  return value === 'person' || value === 'group' ? value : null;
}
