// The state of a controller that views read through `useSyncExternalStore`: one snapshot, replaced
// whole on each change so React sees a new object, and every watcher told after it.

export class SnapshotStore<T extends object> {
  private snapshot: T;
  private readonly watchers = new Set<() => void>();

  constructor(initial: T) {
    this.snapshot = initial;
  }

  get current(): T {
    return this.snapshot;
  }

  subscribe = (watcher: () => void): (() => void) => {
    this.watchers.add(watcher);
    return () => {
      this.watchers.delete(watcher);
    };
  };

  /**
   * Replaces the snapshot and tells the watchers (those of the moment: one added or removed by a
   * watcher waits for the next change). `beforeTelling` runs in between, for a controller whose
   * timers and tones follow the state before any view reads it.
   */
  set(next: T, beforeTelling?: () => void): void {
    this.snapshot = next;
    beforeTelling?.();
    for (const watcher of [...this.watchers]) watcher();
  }

  /** Sets a copy of the snapshot with `change` laid over it. */
  update(change: Partial<T>, beforeTelling?: () => void): void {
    this.set({ ...this.snapshot, ...change }, beforeTelling);
  }
}
