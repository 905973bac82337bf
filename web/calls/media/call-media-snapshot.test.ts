// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  callQuality,
  readParticipantMetadata,
  worstConnectionQuality,
} from './call-media-snapshot';
import type { CallQuality } from './call-room-port';

describe('worstConnectionQuality', () => {
  it.each([
    [[], 'unknown'],
    [['unknown'], 'unknown'],
    [['excellent', 'unknown'], 'excellent'],
    [['excellent', 'good'], 'good'],
    [['good', 'poor', 'excellent'], 'poor'],
    [['poor', 'lost'], 'lost'],
  ] as const)('%j is %s', (list, worst) => {
    expect(worstConnectionQuality(list)).toBe(worst);
  });
});

describe('callQuality', () => {
  const others = (...qualities: CallQuality[]) =>
    qualities.map((connectionQuality) => ({ connectionQuality }));
  it.each([
    ['no other participant', 'good', others(), 'good'],
    ['one other with a worse link', 'excellent', others('poor'), 'poor'],
    ['one other with a better link', 'poor', others('excellent'), 'poor'],
    ['two others, one lost', 'excellent', others('lost', 'good'), 'excellent'],
  ] as const)('with %s', (_, own, list, expected) => {
    expect(callQuality(own, list)).toBe(expected);
  });
});

describe('readParticipantMetadata', () => {
  const none = { avatarUrl: null, profileStyle: null, isVerified: false };
  it.each([
    ['empty metadata', '', none],
    ['not JSON', 'Dilnoza', none],
    ['a JSON array', '[1]', none],
    ['JSON null', 'null', none],
    ['a JSON text', '"x"', none],
    [
      'a full object',
      '{"avatarUrl":"https://cdn.tavlo.uz/a.png","profileStyle":"aurora","isVerified":true}',
      { avatarUrl: 'https://cdn.tavlo.uz/a.png', profileStyle: 'aurora', isVerified: true },
    ],
    [
      'an http avatar',
      '{"avatarUrl":"http://cdn.tavlo.uz/a.png"}',
      { ...none, avatarUrl: 'http://cdn.tavlo.uz/a.png' },
    ],
    ['a data avatar', '{"avatarUrl":"data:image/png;base64,AAAA"}', none],
    ['a javascript avatar', '{"avatarUrl":"javascript:alert(1)"}', none],
    ['a relative avatar', '{"avatarUrl":"/a.png"}', none],
    ['verified as text', '{"isVerified":"true"}', none],
    ['a style that is not text', '{"profileStyle":7}', none],
  ])('%s', (_, metadata, expected) => {
    expect(readParticipantMetadata(metadata)).toEqual(expected);
  });
});
