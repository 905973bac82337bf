// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MediaGrantSchema } from './calls';

describe('MediaGrant', () => {
  const grant = { provider: 'LIVEKIT', serverUrl: 'wss://rtc.tavlo.uz', participantToken: 't' };

  it('keeps the server URL without the white space around it', () => {
    expect(MediaGrantSchema.parse({ ...grant, serverUrl: ' wss://rtc.tavlo.uz\n' }).serverUrl).toBe(
      'wss://rtc.tavlo.uz',
    );
  });

  it.each([
    ['another provider', { provider: 'livekit' }],
    ['an empty token', { participantToken: '' }],
    ['a server path alone', { serverUrl: '/rtc' }],
  ])('refuses %s', (_, change) => {
    expect(MediaGrantSchema.safeParse({ ...grant, ...change }).success).toBe(false);
  });
});
