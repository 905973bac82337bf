// What the one-to-one call window keeps of the call it is in, to return to it after its page's
// engine process ended: the call and the media grant it joined the room with (the service gives
// no second grant for a call already answered), and the devices it joined with. Before the
// service has answered a start, the key the start was sent under: the service may already hold
// that call, and a start sent again under the same key gives that same call.
import { z } from 'zod';
import { MediaGrantSchema } from '../../service/types';
import {
  callHold,
  pageSessionStorage,
  type CallHoldPort,
  type CallHoldReport,
} from '../shared/call-hold';
import { PERSON_CALL_WINDOW_LABEL } from '../shared/call-window-labels';

const HeldPersonCallSchema = z.object({
  callId: z.string().min(1),
  grant: MediaGrantSchema,
  cameraAvailable: z.boolean(),
  microphoneEnabled: z.boolean(),
  cameraEnabled: z.boolean(),
});
export type HeldPersonCall = z.infer<typeof HeldPersonCallSchema>;

export interface PersonCallHoldPort extends CallHoldPort<HeldPersonCall> {
  /** The key of a start sent but not yet answered, if any. */
  placing(): string | null;
  /** Notes the key of a start about to be sent. */
  place(key: string): void;
}

const PLACING_KEY = `tavlo-${PERSON_CALL_WINDOW_LABEL}-placing`;

/** The call window's hold, kept in its page's session storage unless given another. */
export function personCallHold(
  storage: Storage | null = pageSessionStorage(),
  tell?: (event: string, report: CallHoldReport) => Promise<void>,
): PersonCallHoldPort {
  const held = callHold(PERSON_CALL_WINDOW_LABEL, HeldPersonCallSchema, storage, tell);
  const forgetPlacing = () => {
    try {
      storage?.removeItem(PLACING_KEY);
    } catch {
      // Left behind, the key only asks the service again for the call it already gave.
    }
  };
  return {
    read: () => held.read(),
    // The start was answered, or its call is over: no key to send again.
    hold: (call) => {
      forgetPlacing();
      held.hold(call);
    },
    release: () => {
      forgetPlacing();
      held.release();
    },
    placing: () => {
      try {
        return storage?.getItem(PLACING_KEY) ?? null;
      } catch {
        return null;
      }
    },
    place: (key) => {
      try {
        storage?.setItem(PLACING_KEY, key);
      } catch {
        // Without it a page that comes back shows the lobby again, as on a first start.
      }
    },
  };
}
