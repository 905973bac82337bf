// Test support: records the object URLs made and released (jsdom has none of its own).
import { vi } from 'vitest';

export interface ObjectUrlLedger {
  readonly blobs: Map<string, Blob>;
  readonly revoked: string[];
  /** Made and not yet released. */
  live(): string[];
  restore(): void;
}

export function trackObjectUrls(): ObjectUrlLedger {
  const blobs = new Map<string, Blob>();
  const revoked: string[] = [];
  let next = 1;
  const create = vi.fn((object: Blob | MediaSource) => {
    const url = `blob:https://tavlo.test/${next++}`;
    if (object instanceof Blob) blobs.set(url, object);
    return url;
  });
  const revoke = vi.fn((url: string) => {
    revoked.push(url);
  });
  const original = {
    create: Object.getOwnPropertyDescriptor(URL, 'createObjectURL'),
    revoke: Object.getOwnPropertyDescriptor(URL, 'revokeObjectURL'),
  };
  URL.createObjectURL = create;
  URL.revokeObjectURL = revoke;
  return {
    blobs,
    revoked,
    live: () => [...blobs.keys()].filter((url) => !revoked.includes(url)),
    restore() {
      for (const [name, descriptor] of [
        ['createObjectURL', original.create],
        ['revokeObjectURL', original.revoke],
      ] as const) {
        if (descriptor) Object.defineProperty(URL, name, descriptor);
        else Reflect.deleteProperty(URL, name);
      }
    },
  };
}
