import { z } from 'zod';
import { closedObject, decimalDigits, nonEmptyText, utcTime } from '../schema/notation';
import { SessionTokensSchema } from './session';
import { ViewerSchema } from './users';

/** Every pairing QR payload begins with this. */
export const PAIRING_QR_PREFIX = 'tavlo://desktop-pair/';

/** The answer that starts a desktop pairing. */
export const PairingTicketSchema = closedObject({
  id: nonEmptyText,
  qrCode: z.string().startsWith(PAIRING_QR_PREFIX),
  pollToken: nonEmptyText,
  verificationCode: decimalDigits(6),
  expiresAt: utcTime,
});
export type PairingTicket = z.infer<typeof PairingTicketSchema>;

/** One of three closed variants by `status`; any other status is invalid. */
export const PairingPollResultSchema = z.discriminatedUnion('status', [
  closedObject({ status: z.literal('pending') }),
  closedObject({ status: z.literal('expired') }),
  closedObject({
    status: z.literal('approved'),
    tokens: SessionTokensSchema,
    user: ViewerSchema,
  }),
]);
export type PairingPollResult = z.infer<typeof PairingPollResultSchema>;
