import { describe, expect, it } from 'vitest';
import { SnapshotStore } from './snapshot-store';

describe('SnapshotStore', () => {
  it('replaces the snapshot on update and tells each watcher until it unsubscribes', () => {
    const store = new SnapshotStore({ open: false, error: null as string | null });
    const first = store.current;
    const seen: string[] = [];
    const stop = store.subscribe(() => seen.push(`a:${String(store.current.open)}`));
    store.subscribe(() => seen.push(`b:${String(store.current.open)}`));
    store.update({ open: true });
    expect(store.current).toEqual({ open: true, error: null });
    expect(first).toEqual({ open: false, error: null });
    stop();
    store.update({ error: 'x' });
    expect(seen).toEqual(['a:true', 'b:true', 'b:true']);
  });

  it('lets a watcher unsubscribe another during a change without skipping or repeating it', () => {
    const store = new SnapshotStore({ n: 0 });
    const calls: string[] = [];
    let stopSecond: () => void = () => undefined;
    store.subscribe(() => {
      calls.push('first');
      stopSecond();
    });
    stopSecond = store.subscribe(() => calls.push('second'));
    store.update({ n: 1 });
    store.update({ n: 2 });
    expect(calls).toEqual(['first', 'second', 'first']);
  });
});
