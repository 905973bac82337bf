// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { BootstrapSchema, DeviceContextSchema, HeartbeatResultSchema } from './bootstrap';
import { bootstrapJson, viewerJson } from './fixtures.test-support';
import { ViewerSchema } from './users';

function withRuntime(change: Record<string, unknown>) {
  const value = bootstrapJson();
  return { ...value, runtime: { ...(value.runtime as object), ...change } };
}

function withCompatibility(change: Record<string, unknown>) {
  const value = bootstrapJson();
  return { ...value, compatibility: { ...(value.compatibility as object), ...change } };
}

describe('Bootstrap', () => {
  it('parses a sound answer with the viewer role filled in', () => {
    expect(BootstrapSchema.parse(bootstrapJson()).viewer.operationsRole).toBe('NONE');
  });

  it.each([
    ['an unknown runtime feature', withRuntime({ features: ['messaging', 'teleport'] })],
    ['an unknown update mode', withCompatibility({ updateMode: 'forced' })],
    ['an update mode in another case', withCompatibility({ updateMode: 'Required' })],
    ['a server time with an offset', withRuntime({ serverTime: '2024-02-29T15:00:00+05:00' })],
    ['a realtime path without a leading slash', withRuntime({ realtimePath: 'realtime' })],
    ['a zero upload limit', withRuntime({ maxUploadBytes: 0 })],
    ['a relative download URL', withCompatibility({ downloadUrl: 'download/tavlo.msi' })],
  ])('is refused whole for %s', (_, value) => {
    expect(BootstrapSchema.safeParse(value).success).toBe(false);
  });

  it('keeps a heartbeat whose server time has no seconds', () => {
    const { compatibility } = bootstrapJson();
    expect(
      HeartbeatResultSchema.safeParse({ serverTime: '2024-02-29T10:00Z', compatibility }).success,
    ).toBe(true);
  });
});

describe('Viewer', () => {
  it.each([
    ['absent', undefined, 'NONE'],
    ['"TAXI"', 'TAXI', 'TAXI'],
  ])('reads an operations role that is %s as %s', (_, role, expected) => {
    expect(ViewerSchema.parse({ ...viewerJson(), operationsRole: role }).operationsRole).toBe(
      expected,
    );
  });

  it.each([null, 'ADMIN', 'taxi'])('refuses the operations role %j', (role) => {
    expect(ViewerSchema.safeParse({ ...viewerJson(), operationsRole: role }).success).toBe(false);
  });

  it('keeps fields it does not list', () => {
    expect(ViewerSchema.parse({ ...viewerJson(), badge: 'gold' })).toMatchObject({ badge: 'gold' });
  });
});

describe('DeviceContext', () => {
  const context = {
    clientVersion: '0.3.1',
    platform: 'windows',
    arch: 'x86_64',
    locale: 'uz-UZ',
    timezone: 'Asia/Tashkent',
    installationId: '0b6f4c1e-8d2a-4f3b-9c5d-7e1a2b3c4d5e',
  };

  it('accepts what the client reports', () => {
    expect(DeviceContextSchema.parse(context)).toEqual(context);
  });

  it.each([
    ['an unlisted field', { osVersion: '11' }],
    ['an unknown platform', { platform: 'android' }],
    ['a two-part version', { clientVersion: '0.3' }],
    ['a version with an empty suffix', { clientVersion: '0.3.1-' }],
    ['an arch that is one letter after trimming', { arch: ' x ' }],
    ['an arch of 33 characters', { arch: 'a'.repeat(33) }],
    ['an empty timezone', { timezone: '   ' }],
    ['an installation id that is not a UUID', { installationId: 'desktop-1' }],
  ])('refuses %s', (_, change) => {
    expect(DeviceContextSchema.safeParse({ ...context, ...change }).success).toBe(false);
  });

  it.each(['1.0.0-beta.1', '1.0.0+build_7', '10.20.30-rc-2'])(
    'accepts the version %j',
    (clientVersion) => {
      expect(DeviceContextSchema.safeParse({ ...context, clientVersion }).success).toBe(true);
    },
  );
});
