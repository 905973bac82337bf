// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  ConfigurationError,
  DEFAULT_API_BASE_URL,
  DEFAULT_SOCKET_ORIGIN,
  readAppConfig,
} from './config';

describe('readAppConfig', () => {
  it('uses the local service on port 8090 when nothing is given', () => {
    expect(readAppConfig({})).toEqual({
      API_BASE_URL: 'http://localhost:8090/api/v1/development',
      SOCKET_ORIGIN: 'http://localhost:8090',
      GOOGLE_MAPS_API_KEY: '',
    });
    expect(DEFAULT_API_BASE_URL).toBe(`${DEFAULT_SOCKET_ORIGIN}/api/v1/development`);
  });

  it('treats entries left empty as not given', () => {
    expect(readAppConfig({ API_BASE_URL: '', SOCKET_ORIGIN: '   ' })).toMatchObject({
      API_BASE_URL: DEFAULT_API_BASE_URL,
      SOCKET_ORIGIN: DEFAULT_SOCKET_ORIGIN,
    });
  });

  it('keeps given entries, with white space around URLs removed', () => {
    const key = `AIza${'x'.repeat(35)}`;
    expect(
      readAppConfig({
        API_BASE_URL: ' https://api.tavlo.uz/api/v1/production\n',
        SOCKET_ORIGIN: 'https://api.tavlo.uz',
        GOOGLE_MAPS_API_KEY: key,
      }),
    ).toEqual({
      API_BASE_URL: 'https://api.tavlo.uz/api/v1/production',
      SOCKET_ORIGIN: 'https://api.tavlo.uz',
      GOOGLE_MAPS_API_KEY: key,
    });
  });

  it.each([
    ['API_BASE_URL', 'api.tavlo.uz/api/v1/production'],
    ['API_BASE_URL', '/api/v1/development'],
    ['SOCKET_ORIGIN', 'http//localhost:8090'],
    ['SOCKET_ORIGIN', 'https://'],
  ] as const)('refuses %s = %j, naming the entry', (entry, given) => {
    const read = () => readAppConfig({ [entry]: given });
    expect(read).toThrow(ConfigurationError);
    expect(read).toThrow(`${entry} must be an absolute URL`);
  });

  it('does not check the maps key', () => {
    expect(readAppConfig({ GOOGLE_MAPS_API_KEY: 'short' }).GOOGLE_MAPS_API_KEY).toBe('short');
  });
});

describe('appConfig', () => {
  afterEach(() => {
    vi.unstubAllEnvs();
    vi.resetModules();
  });

  it('is read from the build environment when the module loads', async () => {
    vi.stubEnv('API_BASE_URL', 'https://api.tavlo.uz/api/v1/production');
    vi.resetModules();
    const { appConfig } = await import('./config');
    expect(appConfig.API_BASE_URL).toBe('https://api.tavlo.uz/api/v1/production');
    expect(Object.isFrozen(appConfig)).toBe(true);
  });

  it('stops the module from loading when a URL entry is broken', async () => {
    vi.stubEnv('SOCKET_ORIGIN', 'not a url');
    vi.resetModules();
    await expect(import('./config')).rejects.toMatchObject({
      name: 'ConfigurationError',
      entry: 'SOCKET_ORIGIN',
    });
  });
});
