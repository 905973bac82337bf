// What the group-call window keeps of the call it is in, to join it again after its page's engine
// process ended: the call and the devices the user has on in it, as they change.
import { z } from 'zod';
import {
  callHold,
  HeldDevicesShape,
  type CallHoldPort,
  type CallHoldReporter,
} from '../shared/call-hold';
import { GROUP_CALL_WINDOW_LABEL } from '../shared/call-window-labels';

const HeldGroupCallSchema = z.object({
  callId: z.string().min(1),
  ...HeldDevicesShape,
});
export type HeldGroupCall = z.infer<typeof HeldGroupCallSchema>;

/** The group-call window's hold, kept in its page's session storage unless given another. */
export function groupCallHold(
  storage?: Storage | null,
  report?: CallHoldReporter,
): CallHoldPort<HeldGroupCall> {
  return callHold(GROUP_CALL_WINDOW_LABEL, HeldGroupCallSchema, storage, report);
}
