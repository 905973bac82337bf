// The installation identifier: one random UUID per installation, kept in the store file
// "settings.json" so it outlives sign-out, restarts and updates; in a plain browser that store
// lives as long as the page.

import { loadStore } from './native/store';

export const SETTINGS_STORE_FILE = 'settings.json';
export const INSTALLATION_ID_KEY = 'installationId';

/** A random version-4 UUID in canonical lowercase form. */
export function randomUuid(): string {
  // randomUUID exists only in secure contexts; a page served over plain HTTP still has
  // getRandomValues.
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = ((bytes[6] ?? 0) & 0x0f) | 0x40;
  bytes[8] = ((bytes[8] ?? 0) & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

async function readOrCreateStoredId(): Promise<string> {
  const store = await loadStore(SETTINGS_STORE_FILE, { autoSave: true, defaults: {} });
  const stored = await store.get(INSTALLATION_ID_KEY);
  // Any stored text is kept as it is: it already names this installation to the service.
  if (typeof stored === 'string') return stored;
  const created = randomUuid();
  await store.set(INSTALLATION_ID_KEY, created);
  return created;
}

let pending: Promise<string> | undefined;

/**
 * This installation's identifier. Concurrent first calls share one read (and at most one
 * creation), so a fresh install never hands out two identifiers; the answer is then kept for the
 * page's life. A failed read is not kept, so the next call tries again.
 */
export function getInstallationId(): Promise<string> {
  if (pending === undefined) {
    const attempt = readOrCreateStoredId();
    pending = attempt;
    attempt.catch(() => {
      if (pending === attempt) pending = undefined;
    });
  }
  return pending;
}
