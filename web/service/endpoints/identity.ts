// Desktop pairing, start-up and the session's end at the service.

import { z } from 'zod';
import { getDeviceContext } from '../device-context';
import { apiRequest } from '../http';
import {
  BootstrapSchema,
  HeartbeatResultSchema,
  PairingPollResultSchema,
  PairingTicketSchema,
  type Bootstrap,
  type HeartbeatResult,
  type PairingPollResult,
  type PairingTicket,
} from '../types';

export const LogoutResultSchema = z.object({ revoked: z.number() });

export async function createDesktopPairing(signal?: AbortSignal): Promise<PairingTicket> {
  const { platform, installationId } = await getDeviceContext();
  return apiRequest('/identity/desktop-pairing', {
    method: 'POST',
    anonymous: true,
    signal,
    body: { deviceId: `desktop_${platform}_${installationId}`, platform },
    schema: PairingTicketSchema,
  });
}

export async function pollDesktopPairing(
  id: string,
  pollToken: string,
  signal?: AbortSignal,
): Promise<PairingPollResult> {
  return apiRequest('/identity/desktop-pairing/poll', {
    method: 'POST',
    anonymous: true,
    signal,
    body: { id, token: pollToken },
    schema: PairingPollResultSchema,
  });
}

export async function getDesktopBootstrap(): Promise<Bootstrap> {
  const context = await getDeviceContext();
  return apiRequest('/desktop/bootstrap', { query: { ...context }, schema: BootstrapSchema });
}

export async function sendDesktopHeartbeat(): Promise<HeartbeatResult> {
  const context = await getDeviceContext();
  return apiRequest('/desktop/heartbeat', {
    method: 'POST',
    body: context,
    schema: HeartbeatResultSchema,
  });
}

export interface LogoutOptions {
  readonly signal?: AbortSignal;
  /** Send the stored access token as it is: a 401 fails instead of refreshing first. */
  readonly skipRefresh?: boolean;
}

export async function logout({ signal, skipRefresh }: LogoutOptions = {}): Promise<void> {
  await apiRequest('/identity/logout', {
    method: 'POST',
    body: {},
    signal,
    skipRefresh,
    schema: LogoutResultSchema,
  });
}
