// What the one-to-one call window keeps of the call it is in, to return to it after its page's
// engine process ended: the call and the media grant it joined the room with (the service gives
// no second grant for a call already answered), and the devices the user has on, as they change.
// Before the service has answered a start, the key the start was sent under and the devices it
// was placed with: the service may already hold that call, and a start sent again under the same
// key gives that same call.
import { z } from 'zod';
import { MediaGrantSchema } from '../../service/types';
import {
  callHold,
  HeldDevicesShape,
  pageSessionStorage,
  type CallHoldPort,
  type CallHoldReporter,
} from '../shared/call-hold';
import { PERSON_CALL_WINDOW_LABEL } from '../shared/call-window-labels';

const HeldPersonCallSchema = z.object({
  callId: z.string().min(1),
  grant: MediaGrantSchema,
  cameraAvailable: z.boolean(),
  ...HeldDevicesShape,
});
export type HeldPersonCall = z.infer<typeof HeldPersonCallSchema>;

const PlacedDevicesSchema = z.object({
  microphoneEnabled: z.boolean(),
  cameraEnabled: z.boolean(),
});
export type PlacedDevices = z.infer<typeof PlacedDevicesSchema>;

/** A start sent but not yet answered: its key, and the devices it went with (null: not known). */
export interface PlacingCall {
  readonly key: string;
  readonly devices: PlacedDevices | null;
}

export interface PersonCallHoldPort extends CallHoldPort<HeldPersonCall> {
  placing(): PlacingCall | null;
  /** Notes the key of a start about to be sent, and the devices it goes with. */
  place(key: string, devices: PlacedDevices): void;
}

const PLACING_KEY = `tavlo-${PERSON_CALL_WINDOW_LABEL}-placing`;
const PLACING_DEVICES_KEY = `tavlo-${PERSON_CALL_WINDOW_LABEL}-placing-devices`;

function placedDevices(text: string | null | undefined): PlacedDevices | null {
  if (text === null || text === undefined) return null;
  try {
    const parsed = PlacedDevicesSchema.safeParse(JSON.parse(text));
    return parsed.success ? parsed.data : null;
  } catch {
    return null;
  }
}

/** The call window's hold, kept in its page's session storage unless given another. */
export function personCallHold(
  storage: Storage | null = pageSessionStorage(),
  report?: CallHoldReporter,
): PersonCallHoldPort {
  const held = callHold(PERSON_CALL_WINDOW_LABEL, HeldPersonCallSchema, storage, report);
  const forgetPlacing = () => {
    try {
      storage?.removeItem(PLACING_KEY);
      storage?.removeItem(PLACING_DEVICES_KEY);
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
        const key = storage?.getItem(PLACING_KEY) ?? null;
        if (key === null) return null;
        return { key, devices: placedDevices(storage?.getItem(PLACING_DEVICES_KEY)) };
      } catch {
        return null;
      }
    },
    place: (key, devices) => {
      try {
        storage?.setItem(PLACING_KEY, key);
        storage?.setItem(PLACING_DEVICES_KEY, JSON.stringify(devices));
      } catch {
        // Without it a page that comes back shows the lobby again, as on a first start.
      }
    },
  };
}
