// A call window's hold on the call it is in. The window's page keeps it in its session storage,
// which the web view keeps when its engine process ends and the shell loads the page again, so
// the new page returns to that call instead of starting afresh. The main window is told of every
// hold and release: a window that goes while it still holds a call (its page could not come back)
// leaves that call with nobody in it, and the main window ends it at the service.
import { z } from 'zod';
import { onToldByOtherWindow, tellOtherWindows } from '../../service/native/webview-window';
import type { CallMediaSnapshot } from '../media/call-media-snapshot';

/** What the main window is told: the call the window now holds, or null once it holds none. */
export interface CallHoldReport {
  readonly callId: string | null;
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

function reportEvent(label: string): string {
  return `${label}-hold`;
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
  tell: (event: string, report: CallHoldReport) => Promise<void> = tellOtherWindows,
): CallHoldPort<T> {
  const key = `tavlo-${label}-held-call`;
  const report = (callId: string | null) => {
    tell(reportEvent(label), { callId }).catch(ignore);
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

/** The main window's record of the call the call window `label` last said it holds. */
export interface HeldCallRecord {
  read(): string | null;
  write(callId: string | null): void;
}

/**
 * Kept in the main page's session storage, which outlives the page's engine process: a main page
 * that came back still knows the call to end if that window goes. Where the storage cannot be
 * reached, only this page knows it.
 */
export function heldCallRecord(
  label: string,
  storage: Storage | null = pageSessionStorage(),
): HeldCallRecord {
  const key = `tavlo-main-held-${label}`;
  let known: string | null = null;
  // Whether the storage holds this page's last write (at the start: what an earlier page wrote).
  let stored = storage !== null;
  return {
    read: () => {
      try {
        if (stored && storage !== null) return storage.getItem(key);
      } catch {
        // The page's own memory below.
      }
      return known;
    },
    write: (callId) => {
      known = callId;
      try {
        if (callId === null) storage?.removeItem(key);
        else storage?.setItem(key, callId);
        stored = storage !== null;
      } catch {
        stored = false;
      }
    },
  };
}

/** In the main window: `handler` runs with every hold report of the call window `label`. */
export function onCallHoldReported(
  label: string,
  handler: (callId: string | null) => void,
): () => void {
  return onToldByOtherWindow(reportEvent(label), (payload) => {
    if (typeof payload !== 'object' || payload === null || !('callId' in payload)) return;
    const { callId } = payload;
    if (callId === null || (typeof callId === 'string' && callId !== '')) handler(callId);
  });
}
