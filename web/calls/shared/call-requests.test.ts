// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { UserSummary } from '../../service/types';
import { groupCallRequestStore, personCallRequestStore } from './call-requests';
import { callTones } from './call-tones';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

const peer = { id: 'u-dilnoza', displayName: 'Dilnoza Karimova' } as unknown as UserSummary;

afterEach(() => {
  vi.restoreAllMocks();
  personCallRequestStore.getState().consume();
  groupCallRequestStore.getState().consume();
});

// Each writer, run twice: the second request replaces the first with a new token.
const writers = [
  [
    'person start',
    () => {
      personCallRequestStore.getState().start('u-dilnoza', peer, 'VIDEO');
    },
    () => personCallRequestStore.getState().request,
    { calleeId: 'u-dilnoza', peer, kind: 'VIDEO' },
  ],
  [
    'group start',
    () => {
      groupCallRequestStore.getState().start('c-oila', 'Oila', 'AUDIO');
    },
    () => groupCallRequestStore.getState().request,
    { action: 'start', conversationId: 'c-oila', name: 'Oila', kind: 'AUDIO' },
  ],
  [
    'group join',
    () => {
      groupCallRequestStore.getState().join('c-oila', 'Oila', 'gc-7', 'VIDEO');
    },
    () => groupCallRequestStore.getState().request,
    { action: 'join', conversationId: 'c-oila', name: 'Oila', callId: 'gc-7', kind: 'VIDEO' },
  ],
] as const;

describe('call request stores', () => {
  it.each(writers)('%s sets the request with a fresh token each time', (_, write, read, fields) => {
    write();
    const first = read();
    write();
    const second = read();
    expect(second).toMatchObject(fields);
    expect(first?.token).toMatch(UUID);
    expect(second?.token).toMatch(UUID);
    expect(second?.token).not.toBe(first?.token);
  });

  it.each(writers)('%s primes the tones before the request is set', (_, write, read) => {
    const seen: unknown[] = [];
    vi.spyOn(callTones, 'prime').mockImplementation(() => seen.push(read()));
    write();
    expect(seen).toEqual([null]);
    expect(read()).not.toBeNull();
  });

  it.each(writers)('%s still sets the request when priming throws', (_, write, read) => {
    vi.spyOn(callTones, 'prime').mockImplementation(() => {
      throw new Error('no audio');
    });
    write();
    expect(read()).not.toBeNull();
  });

  it('sets the request in a window without an audio context', () => {
    expect(globalThis.AudioContext).toBeUndefined();
    personCallRequestStore.getState().start('u-dilnoza', peer, 'AUDIO');
    expect(personCallRequestStore.getState().request?.calleeId).toBe('u-dilnoza');
  });

  it('consumes to null, also with nothing pending', () => {
    expect(() => {
      personCallRequestStore.getState().consume();
    }).not.toThrow();
    expect(personCallRequestStore.getState().request).toBeNull();
    groupCallRequestStore.getState().start('c-oila', 'Oila', 'AUDIO');
    groupCallRequestStore.getState().consume();
    expect(groupCallRequestStore.getState().request).toBeNull();
  });
});
