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

  /** Replaces the snapshot and tells the watchers; a watcher added or removed meanwhile waits. */
  set(next: T): void {
    this.snapshot = next;
    for (const watcher of [...this.watchers]) watcher();
  }

  /** Sets a copy of the snapshot with `change` laid over it. */
  update(change: Partial<T>): void {
    this.set({ ...this.snapshot, ...change });
  }
}
