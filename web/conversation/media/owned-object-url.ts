// An object URL made for one hook: adopting a new one releases the old, and a request generation
// tells a late result (made for a source no longer wanted) from a current one.
import { useEffect, useState } from 'react';

export interface OwnedObjectUrl {
  /** Starts a new request generation and returns it. */
  nextGeneration(): number;
  isCurrent(generation: number): boolean;
  /** Keeps `url`, releasing the one held before. */
  adopt(url: string): void;
  /** Releases the one held, if any. */
  release(): void;
}

/** Holds at most one object URL; the generation moves on and the URL is released on unmount. */
function createOwnedObjectUrl(): OwnedObjectUrl {
  let generation = 0;
  let held: string | null = null;
  return {
    nextGeneration: () => (generation += 1),
    isCurrent: (candidate) => candidate === generation,
    adopt(url) {
      if (held !== null && held !== url) URL.revokeObjectURL(held);
      held = url;
    },
    release() {
      if (held !== null) URL.revokeObjectURL(held);
      held = null;
    },
  };
}

/** Holds at most one object URL; the generation moves on and the URL is released on unmount. */
export function useOwnedObjectUrl(): OwnedObjectUrl {
  const [owned] = useState(createOwnedObjectUrl);
  useEffect(
    () => () => {
      owned.nextGeneration();
      owned.release();
    },
    [owned],
  );
  return owned;
}
