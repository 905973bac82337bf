// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import type { StoreApi } from 'zustand/vanilla';
import { createSessionStore, type SessionState } from './session-store';
import { BootstrapSchema, type Bootstrap, type UnreadCounts } from './types';
import { bootstrapJson, viewerJson } from './types/fixtures.test-support';

function bootstrapWith(unread: UnreadCounts): Bootstrap {
  return BootstrapSchema.parse({ ...bootstrapJson(), unread });
}

const TOTALS: UnreadCounts = { conversations: 3, messages: 12, mentions: 4, requests: 1 };

describe('session store', () => {
  let store: StoreApi<SessionState>;

  beforeEach(() => {
    store = createSessionStore();
  });

  it('starts with nothing held', () => {
    expect(store.getState()).toMatchObject({ status: 'starting', viewer: null, bootstrap: null });
  });

  it('signs in with the bootstrap and its viewer, and signs out to nothing', () => {
    const bootstrap = bootstrapWith(TOTALS);
    store.getState().setSignedIn(bootstrap);
    expect(store.getState()).toMatchObject({
      status: 'signed-in',
      viewer: bootstrap.viewer,
      bootstrap,
    });

    store.getState().setSignedOut();
    expect(store.getState()).toMatchObject({ status: 'signed-out', viewer: null, bootstrap: null });
  });

  it.each([
    [
      'offline',
      () => {
        store.getState().setOffline();
      },
    ],
    [
      'vault-unavailable',
      () => {
        store.getState().setVaultUnavailable();
      },
    ],
  ])('keeps the viewer and bootstrap when going %s', (status, go) => {
    const bootstrap = bootstrapWith(TOTALS);
    store.getState().setSignedIn(bootstrap);
    go();
    expect(store.getState()).toMatchObject({ status, bootstrap });
  });

  it('replaces only the viewer after a profile change', () => {
    const bootstrap = bootstrapWith(TOTALS);
    store.getState().setSignedIn(bootstrap);
    const renamed = { ...bootstrap.viewer, displayName: 'Aziza' };
    store.getState().setViewer(renamed);
    expect(store.getState().viewer).toBe(renamed);
    expect(store.getState().bootstrap?.viewer.displayName).toBe(viewerJson().displayName);
  });

  it('replaces the compatibility and unread counters of the held bootstrap', () => {
    store.getState().setSignedIn(bootstrapWith(TOTALS));
    const required = { ...bootstrapWith(TOTALS).compatibility, updateMode: 'required' as const };
    store.getState().setCompatibility(required);
    store.getState().setUnread({ conversations: 0, messages: 0, mentions: 0, requests: 2 });
    expect(store.getState().bootstrap?.compatibility.updateMode).toBe('required');
    expect(store.getState().bootstrap?.unread.requests).toBe(2);
  });

  it('ignores compatibility, unread and read changes while no bootstrap is held', () => {
    store.getState().setSignedOut();
    store.getState().setCompatibility(bootstrapWith(TOTALS).compatibility);
    store.getState().setUnread(TOTALS);
    store.getState().applyConversationRead(5, 2, 0, 0);
    expect(store.getState().bootstrap).toBeNull();
  });

  it.each([
    { change: [5, 2, 0, 0], totals: TOTALS, after: [2, 7, 2] },
    { change: [5, 2, 3, 2], totals: TOTALS, after: [3, 10, 4] },
    // Counts that went up (a message arrived meanwhile) lower nothing.
    { change: [1, 0, 4, 1], totals: TOTALS, after: [3, 12, 4] },
    { change: [0, 0, 0, 0], totals: TOTALS, after: [3, 12, 4] },
    // The totals never go below zero, even when they were already behind the conversation.
    {
      change: [9, 9, 0, 0],
      totals: { conversations: 0, messages: 2, mentions: 1, requests: 0 },
      after: [0, 0, 0],
    },
  ])('lowers the totals by one read conversation $change', ({ change, totals, after }) => {
    store.getState().setSignedIn(bootstrapWith(totals));
    const [previousUnread = 0, previousMentions = 0, unread = 0, mentions = 0] = change;
    store.getState().applyConversationRead(previousUnread, previousMentions, unread, mentions);
    const result = store.getState().bootstrap?.unread;
    expect(result && [result.conversations, result.messages, result.mentions]).toEqual(after);
    expect(result?.requests).toBe(totals.requests);
  });
});
