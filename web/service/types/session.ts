import { z } from 'zod';
import { closedObject, nonEmptyText, positiveInteger } from '../schema/notation';

/** The sign-in tokens; their JSON text is also the session text kept in the native vault. */
export const SessionTokensSchema = closedObject({
  accessToken: nonEmptyText,
  refreshToken: nonEmptyText,
  /** Seconds. */
  expiresIn: positiveInteger,
  refreshExpiresAt: z.string().nullable(),
});
export type SessionTokens = z.infer<typeof SessionTokensSchema>;
