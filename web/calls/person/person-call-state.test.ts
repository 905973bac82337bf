// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { CallPhase } from '../shared/call-texts';
import { INITIAL_CALL_MEDIA_SNAPSHOT, type CallMediaSnapshot } from '../media/call-media-snapshot';
import { phaseFromMedia } from './person-call-state';

describe('phaseFromMedia', () => {
  it.each<[CallPhase, Partial<CallMediaSnapshot>, boolean, CallPhase | null]>([
    ['connecting', { connection: 'reconnecting' }, false, 'reconnecting'],
    ['connecting', { connection: 'connected', peerPresent: true }, false, 'active'],
    ['connecting', { connection: 'connected', peerPresent: false }, false, 'connecting'],
    ['active', { connection: 'connected', peerPresent: false }, true, 'reconnecting'],
    ['active', { connection: 'connecting' }, true, 'reconnecting'],
    ['ended', { connection: 'connected', peerPresent: true }, true, null],
    ['error', { connection: 'reconnecting' }, true, null],
  ])('%s with %o (was active %s) gives %s', (phase, media, wasActive, expected) => {
    expect(phaseFromMedia(phase, { ...INITIAL_CALL_MEDIA_SNAPSHOT, ...media }, wasActive)).toBe(
      expected,
    );
  });
});
