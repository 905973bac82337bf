// The three build-time settings of the web client. They are read once, when the module loads; a
// URL entry that is given but broken throws here, so the client stops before anything renders.

import { url } from './schema/notation';

export interface AppConfig {
  /** Base of every service API path: an origin, "/api/v1/" and the environment's name. */
  readonly API_BASE_URL: string;
  /** Origin of the real-time socket. */
  readonly SOCKET_ORIGIN: string;
  /** Browser key of the maps; empty when the build has none (the maps report it). */
  readonly GOOGLE_MAPS_API_KEY: string;
}

/** The build-time environment as the bundler hands it over. */
export interface ConfigEnvironment {
  readonly API_BASE_URL?: string;
  readonly SOCKET_ORIGIN?: string;
  readonly GOOGLE_MAPS_API_KEY?: string;
}

const LOCAL_SERVICE_ORIGIN = 'http://localhost:8090';

export const DEFAULT_API_BASE_URL = `${LOCAL_SERVICE_ORIGIN}/api/v1/development`;
export const DEFAULT_SOCKET_ORIGIN = LOCAL_SERVICE_ORIGIN;

type UrlEntry = 'API_BASE_URL' | 'SOCKET_ORIGIN';

/** A build-time entry that is set but unusable; the build must be fixed. */
export class ConfigurationError extends Error {
  constructor(
    readonly entry: UrlEntry,
    readonly given: string,
  ) {
    super(
      `Invalid build configuration: ${entry} must be an absolute URL, but it is ${JSON.stringify(given)}`,
    );
    this.name = 'ConfigurationError';
  }
}

const urlEntry = url();

function readUrl(env: ConfigEnvironment, entry: UrlEntry, fallback: string): string {
  const given = env[entry];
  // An entry left empty in the build's environment counts as not given.
  if (given === undefined || given.trim() === '') return fallback;
  const parsed = urlEntry.safeParse(given);
  if (!parsed.success) throw new ConfigurationError(entry, given);
  return parsed.data;
}

/** The configuration of `env`, its defaults filled in; throws ConfigurationError on a bad URL. */
export function readAppConfig(env: ConfigEnvironment): AppConfig {
  return Object.freeze({
    API_BASE_URL: readUrl(env, 'API_BASE_URL', DEFAULT_API_BASE_URL),
    SOCKET_ORIGIN: readUrl(env, 'SOCKET_ORIGIN', DEFAULT_SOCKET_ORIGIN),
    GOOGLE_MAPS_API_KEY: env.GOOGLE_MAPS_API_KEY ?? '',
  });
}

export const appConfig: AppConfig = readAppConfig(import.meta.env);
