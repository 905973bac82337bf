import { z } from 'zod';
import {
  closedObject,
  exactObject,
  nonNegativeInteger,
  positiveInteger,
  textOfTrimmedLength,
  url,
  utcTime,
} from '../schema/notation';
import { ViewerSchema } from './users';

export const ClientPlatformSchema = z.enum(['windows', 'macos', 'linux']);
export type ClientPlatform = z.infer<typeof ClientPlatformSchema>;

// Closed on purpose: a feature or update mode the client does not know fails the start-up.
export const RuntimeFeatureSchema = z.enum([
  'messaging',
  'communities',
  'business-inbox',
  'calls',
  'screen-sharing',
  'native-notifications',
  'auto-update',
  'delivery-operations',
]);
export type RuntimeFeature = z.infer<typeof RuntimeFeatureSchema>;

export const UpdateModeSchema = z.enum(['none', 'recommended', 'required']);
export type UpdateMode = z.infer<typeof UpdateModeSchema>;

const CLIENT_VERSION = /^[0-9]+\.[0-9]+\.[0-9]+(?:[-+][A-Za-z0-9_.-]+)?$/;

/** What the client says about itself to the bootstrap and the heartbeat. */
export const DeviceContextSchema = exactObject({
  clientVersion: z.string().regex(CLIENT_VERSION, {
    error: 'Expected a version such as 1.2.3 or 1.2.3-beta.1',
  }),
  platform: ClientPlatformSchema,
  arch: textOfTrimmedLength(2, 32),
  locale: textOfTrimmedLength(2, 16),
  timezone: textOfTrimmedLength(1, 64),
  installationId: z.uuid(),
});
export type DeviceContext = z.infer<typeof DeviceContextSchema>;

export const UnreadCountsSchema = closedObject({
  conversations: nonNegativeInteger,
  messages: nonNegativeInteger,
  mentions: nonNegativeInteger,
  requests: nonNegativeInteger,
});
export type UnreadCounts = z.infer<typeof UnreadCountsSchema>;

export const CompatibilitySchema = closedObject({
  compatible: z.boolean(),
  minimumVersion: z.string(),
  latestVersion: z.string(),
  updateMode: UpdateModeSchema,
  downloadUrl: url().nullable(),
});
export type Compatibility = z.infer<typeof CompatibilitySchema>;

export const RuntimeInfoSchema = closedObject({
  serverTime: utcTime,
  realtimePath: z.string().startsWith('/'),
  maxUploadBytes: positiveInteger,
  features: z.array(RuntimeFeatureSchema),
});
export type RuntimeInfo = z.infer<typeof RuntimeInfoSchema>;

/** The start-up answer. */
export const BootstrapSchema = closedObject({
  viewer: ViewerSchema,
  unread: UnreadCountsSchema,
  compatibility: CompatibilitySchema,
  runtime: RuntimeInfoSchema,
});
export type Bootstrap = z.infer<typeof BootstrapSchema>;

export const HeartbeatResultSchema = closedObject({
  serverTime: utcTime,
  compatibility: CompatibilitySchema,
});
export type HeartbeatResult = z.infer<typeof HeartbeatResultSchema>;
