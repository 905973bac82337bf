// The call-media part as both call sessions drive it: loaded on the first call, seen through
// the narrow port the sessions' tests fake.
import { loadCallMedia } from './load-call-media';
import type { PersonCallMedia } from './person-call-ports';

export async function loadSessionMedia(): Promise<PersonCallMedia> {
  const media = await loadCallMedia();
  return {
    prepareCallDevices: (kind, checkMicrophone) => media.prepareCallDevices(kind, checkMicrophone),
    createRoom: (onChange, onLost) => media.createCallMedia(onChange, onLost),
    initialSnapshot: media.INITIAL_CALL_MEDIA_SNAPSHOT,
  };
}
