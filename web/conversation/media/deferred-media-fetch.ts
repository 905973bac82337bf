// Test support: stands in for fetchMediaBlobUrl with requests the test answers one by one.
import { vi } from 'vitest';

export interface PendingMediaFetch {
  readonly url: string;
  readonly mimeType: string | null;
  readonly maxBytes: number;
  resolve(objectUrl: string): Promise<void>;
  reject(text: string): Promise<void>;
}

export function deferredMediaFetch() {
  const pending: PendingMediaFetch[] = [];
  const fetch = vi.fn(
    (url: string, mimeType: string | null, maxBytes: number) =>
      new Promise<string>((resolve, reject) => {
        pending.push({
          url,
          mimeType,
          maxBytes,
          resolve: async (objectUrl) => {
            resolve(objectUrl);
            await Promise.resolve();
          },
          reject: async (text) => {
            reject(new Error(text));
            await Promise.resolve();
          },
        });
      }),
  );
  return { fetch, pending };
}
