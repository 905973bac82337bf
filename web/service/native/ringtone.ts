// The shell's one process-wide incoming-call ringtone. In a browser there is none: the call
// must then play its own tone, so the switch rejects there like any native command.
import { invoke } from './bridge';

export const RINGTONE_COMMAND = 'set_incoming_ringtone';

export async function setIncomingRingtone(playing: boolean): Promise<void> {
  await invoke(RINGTONE_COMMAND, { playing });
}
