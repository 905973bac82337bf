// A call window's hold on the call it is in. The window's page keeps it in its session storage,
// which the web view keeps when its engine process ends and the shell loads the page again, so
// the new page returns to that call instead of starting afresh. The shell keeps every hold and
// release too, beyond the page: a window that goes while it still holds a call (its page could not
// come back) leaves that call with nobody in it, and the main window, reading the shell's record
// whenever it starts or the record changes, ends it at the service.
import { z } from 'zod';
import { setOwnHold } from '../../service/native/webview-window';
import type { CallMediaSnapshot } from '../media/call-media-snapshot';

/** Hands the shell the call the window now holds, or null once it holds none. */
export type CallHoldReporter = (callId: string | null) => Promise<void>;

/** The shell's record of a held call: the call, all the main window needs to end it. */
export function reportCallHold(callId: string | null): Promise<void> {
  return setOwnHold(callId === null ? null : { callId });
}

/** The record of a held call; each kind of call window keeps what it needs to return to it. */
export interface HeldCall {
  readonly callId: string;
}

/**
 * The devices the user has on in the held call, kept at every change so that a return connects as
 * the user left it. The screen share is asked for again: the platform shares a screen only after
 * the user picked it.
 */
export const HeldDevicesShape = {
  microphoneEnabled: z.boolean(),
  cameraEnabled: z.boolean(),
  screenSharing: z.boolean().optional(),
};

export interface HeldDevices {
  readonly microphoneEnabled: boolean;
  readonly cameraEnabled: boolean;
  readonly screenSharing?: boolean;
}

/**
 * Writes the room's devices into the hold of `callId` when they differ from the record: only a
 * connected room says what the user has on (one still connecting shows its defaults).
 */
export function keepHeldDevices<T extends HeldCall & HeldDevices>(
  hold: CallHoldPort<T> | null,
  callId: string | null,
  media: Pick<
    CallMediaSnapshot,
    'connection' | 'microphoneEnabled' | 'cameraEnabled' | 'screenSharing'
  >,
): void {
  if (hold === null || callId === null || media.connection !== 'connected') return;
  const held = hold.read();
  if (held?.callId !== callId) return;
  const { microphoneEnabled, cameraEnabled, screenSharing } = media;
  if (
    held.microphoneEnabled === microphoneEnabled &&
    held.cameraEnabled === cameraEnabled &&
    (held.screenSharing ?? false) === screenSharing
  ) {
    return;
  }
  hold.hold({ ...held, microphoneEnabled, cameraEnabled, screenSharing });
}

/** The page's side of its hold, as the call sessions use it. */
export interface CallHoldPort<T extends HeldCall> {
  read(): T | null;
  hold(held: T): void;
  release(): void;
}

function ignore(): undefined {
  return undefined;
}

/** The page's session storage, or null where it cannot be reached. */
export function pageSessionStorage(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

/**
 * The hold of the call window `label`, kept in `storage` (the page's session storage by default).
 * A record that cannot be read back is none: the window then starts as it would afresh.
 */
export function callHold<T extends HeldCall>(
  label: string,
  schema: z.ZodType<T>,
  storage: Storage | null = pageSessionStorage(),
  reporter: CallHoldReporter = reportCallHold,
): CallHoldPort<T> {
  const key = `tavlo-${label}-held-call`;
  const report = (callId: string | null) => {
    reporter(callId).catch(ignore);
  };
  return {
    read: () => {
      try {
        const text = storage?.getItem(key);
        if (text === null || text === undefined) return null;
        const parsed = schema.safeParse(JSON.parse(text));
        return parsed.success ? parsed.data : null;
      } catch {
        return null;
      }
    },
    hold: (held) => {
      try {
        storage?.setItem(key, JSON.stringify(held));
      } catch {
        // The main window still knows the call, and ends it if the window goes.
      }
      report(held.callId);
    },
    release: () => {
      try {
        storage?.removeItem(key);
      } catch {
        // A record left behind names a call the service has ended; the return reads it as such.
      }
      report(null);
    },
  };
}
