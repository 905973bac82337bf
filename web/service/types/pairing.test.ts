// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { sessionTokensJson, viewerJson } from './fixtures.test-support';
import { PairingPollResultSchema, PairingTicketSchema } from './pairing';

const ticket = {
  id: 'p1',
  qrCode: 'tavlo://desktop-pair/p1?k=abc',
  pollToken: 'poll',
  verificationCode: '042917',
  expiresAt: '2024-02-29T10:05Z',
};

describe('PairingTicket', () => {
  it('accepts a ticket with the pairing prefix and a six-digit code', () => {
    expect(PairingTicketSchema.parse(ticket)).toEqual(ticket);
  });

  it.each([
    ['another QR prefix', { qrCode: 'tavlo://pair/p1' }],
    ['the prefix in another case', { qrCode: 'TAVLO://desktop-pair/p1' }],
    ['the prefix not at the start', { qrCode: 'x tavlo://desktop-pair/p1' }],
    ['a five-digit code', { verificationCode: '04291' }],
    ['a seven-digit code', { verificationCode: '0429170' }],
    ['a code with a letter', { verificationCode: '04291a' }],
    ['a code with spaces', { verificationCode: '042 917' }],
    ['an expiry with an offset', { expiresAt: '2024-02-29T15:05:00+05:00' }],
  ])('refuses %s', (_, change) => {
    expect(PairingTicketSchema.safeParse({ ...ticket, ...change }).success).toBe(false);
  });
});

describe('PairingPollResult', () => {
  it('reads an approval with its tokens and user', () => {
    const result = PairingPollResultSchema.parse({
      status: 'approved',
      tokens: sessionTokensJson(),
      user: viewerJson(),
    });
    expect(result.status === 'approved' && result.user.operationsRole).toBe('NONE');
  });

  it('drops unlisted fields of a pending answer', () => {
    expect(PairingPollResultSchema.parse({ status: 'pending', retryIn: 2 })).toEqual({
      status: 'pending',
    });
  });

  it.each([
    ['an approval without tokens', { status: 'approved', user: viewerJson() }],
    ['an unknown status', { status: 'rejected' }],
    ['a status in another case', { status: 'PENDING' }],
    ['no status', {}],
  ])('refuses %s', (_, value) => {
    expect(PairingPollResultSchema.safeParse(value).success).toBe(false);
  });
});
