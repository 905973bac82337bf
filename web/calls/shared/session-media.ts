// The call-media part as both call sessions drive it: loaded on the first call, seen through
// the narrow port the sessions' tests fake.
import { loadCallMedia } from './load-call-media';
import type { CallKind, MediaGrant } from '../../service/types';
import type { CallMediaSnapshot } from '../media/call-media-snapshot';
import type { CallDeviceKind } from '../media/call-room-port';

export async function loadSessionMedia(): Promise<PersonCallMedia> {
  const media = await loadCallMedia();
  return {
    prepareCallDevices: (kind, checkMicrophone) => media.prepareCallDevices(kind, checkMicrophone),
    createRoom: (onChange, onLost) => media.createCallMedia(onChange, onLost),
    initialSnapshot: media.INITIAL_CALL_MEDIA_SNAPSHOT,
  };
}

/** A media room as the session drives it (the call-media part's room object). */
export interface PersonCallRoom {
  readonly current: CallMediaSnapshot;
  connect(
    grant: Pick<MediaGrant, 'serverUrl' | 'participantToken'>,
    kind: CallKind,
    cameraAvailable: boolean,
    choices?: { readonly microphoneEnabled?: boolean; readonly cameraEnabled?: boolean },
  ): Promise<void>;
  disconnect(): Promise<void>;
  setMicrophoneEnabled(on: boolean): Promise<void>;
  setCameraEnabled(on: boolean): Promise<void>;
  setScreenSharing(on: boolean): Promise<void>;
  switchDevice(kind: CallDeviceKind, deviceId: string): Promise<void>;
  resumeAudio(): Promise<void>;
}

/** The call-media part as a session uses it (the group call uses the same). */
export interface PersonCallMedia {
  prepareCallDevices(
    kind: CallKind,
    checkMicrophone: boolean,
  ): Promise<{ readonly cameraAvailable: boolean; readonly notice: string | null }>;
  createRoom(onChange: (snapshot: CallMediaSnapshot) => void, onLost: () => void): PersonCallRoom;
  readonly initialSnapshot: CallMediaSnapshot;
}
