// What the real-window call files share: a shell command run from a page, the engine's stand-in
// capture devices for the program the driver starts, and the stand-in's scripted media rooms.
import { afterAll, beforeAll } from 'vitest';
import type { Page } from './page';

// Runs a shell command from a page's script (`executeAsync`) and hands back its answer.
const INVOKE_SHELL = `
  const [key, args, done] = arguments;
  window.__TAVLO_SHELL__.invoke(key, args).then(
    (value) => done({ value }),
    (error) => done({ error: String(error) }),
  );
`;

/** The answer of a shell command run from `page`: its value, or its failure text. */
export async function invokeShell(
  page: Page,
  key: string,
  args: Record<string, unknown> = {},
): Promise<{ value?: unknown; error?: string }> {
  return (await page.session.executeAsync(INVOKE_SHELL, key, args)) as {
    value?: unknown;
    error?: string;
  };
}

/**
 * Gives the file's program the engine's stand-in camera and microphone, which a call window asks
 * for as it opens; the driver passes its environment on to the program it starts.
 */
export function useMockCaptureDevices(): void {
  const earlier = process.env.TAVLO_MOCK_CAPTURE_DEVICES;
  beforeAll(() => {
    process.env.TAVLO_MOCK_CAPTURE_DEVICES = '1';
  });
  afterAll(() => {
    if (earlier === undefined) delete process.env.TAVLO_MOCK_CAPTURE_DEVICES;
    else process.env.TAVLO_MOCK_CAPTURE_DEVICES = earlier;
  });
}

/** Calls a control route of the stand-in's scripted media rooms (e2e/stand-in/call-room.ts). */
export async function roomControl(
  standInUrl: string,
  method: string,
  path: string,
  body?: unknown,
): Promise<unknown[]> {
  const response = await fetch(`${standInUrl}/__control/call-rooms/${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = (await response.json()) as { data?: unknown };
  const data: unknown = answer.data;
  return Array.isArray(data) ? (data as unknown[]) : [];
}
