// What the call media reports to the call screen after every change, and the rules that read
// the other participants and the connection quality.
import type {
  CallQuality,
  CallRoomParticipant,
  CallRoomPublication,
  CallRoomTrack,
} from './call-room-port';

export type CallConnection = 'idle' | 'connecting' | 'connected' | 'reconnecting' | 'disconnected';

export interface CallParticipant {
  readonly identity: string;
  readonly name: string;
  readonly avatarUrl: string | null;
  readonly profileStyle: string | null;
  readonly isVerified: boolean;
  readonly audioTrack: CallRoomTrack | null;
  readonly cameraTrack: CallRoomTrack | null;
  readonly screenTrack: CallRoomTrack | null;
  readonly microphoneEnabled: boolean;
  readonly cameraEnabled: boolean;
  readonly speaking: boolean;
}

export interface CallMediaSnapshot {
  readonly localIdentity: string | null;
  readonly connection: CallConnection;
  readonly quality: CallQuality;
  readonly peerPresent: boolean;
  readonly localSpeaking: boolean;
  readonly remoteSpeaking: boolean;
  readonly microphoneEnabled: boolean;
  readonly cameraEnabled: boolean;
  readonly screenSharing: boolean;
  readonly remoteMicrophoneEnabled: boolean;
  readonly remoteCameraEnabled: boolean;
  readonly localCameraTrack: CallRoomTrack | null;
  readonly remoteCameraTrack: CallRoomTrack | null;
  readonly remoteScreenTrack: CallRoomTrack | null;
  readonly remoteAudioTrack: CallRoomTrack | null;
  readonly remoteParticipants: readonly CallParticipant[];
  readonly devices: readonly MediaDeviceInfo[];
  readonly activeMicrophoneId: string | null;
  readonly activeSpeakerId: string | null;
  readonly activeCameraId: string | null;
  readonly audioPlaybackBlocked: boolean;
  readonly notice: string | null;
}

export const INITIAL_CALL_MEDIA_SNAPSHOT: CallMediaSnapshot = Object.freeze({
  localIdentity: null,
  connection: 'idle',
  quality: 'unknown',
  peerPresent: false,
  localSpeaking: false,
  remoteSpeaking: false,
  microphoneEnabled: true,
  cameraEnabled: false,
  screenSharing: false,
  remoteMicrophoneEnabled: false,
  remoteCameraEnabled: false,
  localCameraTrack: null,
  remoteCameraTrack: null,
  remoteScreenTrack: null,
  remoteAudioTrack: null,
  remoteParticipants: [],
  devices: [],
  activeMicrophoneId: null,
  activeSpeakerId: null,
  activeCameraId: null,
  audioPlaybackBlocked: false,
  notice: null,
});

export const DEFAULT_PARTICIPANT_NAME = 'Ishtirokchi';

const QUALITY_BY_BADNESS: readonly CallQuality[] = ['lost', 'poor', 'good', 'excellent'];

/** The worst quality in the list; "unknown" when it holds none of the four. */
export function worstConnectionQuality(list: readonly CallQuality[]): CallQuality {
  return QUALITY_BY_BADNESS.find((quality) => list.includes(quality)) ?? 'unknown';
}

/** The other party counts only in a one-to-one room; in a group the own link tells. */
export function callQuality(
  own: CallQuality,
  others: readonly Pick<CallRoomParticipant, 'connectionQuality'>[],
): CallQuality {
  const [only] = others;
  if (others.length === 1 && only !== undefined) {
    return worstConnectionQuality([own, only.connectionQuality]);
  }
  return worstConnectionQuality([own]);
}

interface ParticipantMetadata {
  readonly avatarUrl: string | null;
  readonly profileStyle: string | null;
  readonly isVerified: boolean;
}

const NO_METADATA: ParticipantMetadata = { avatarUrl: null, profileStyle: null, isVerified: false };

function webUrl(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  try {
    const { protocol } = new URL(value);
    return protocol === 'https:' || protocol === 'http:' ? value : null;
  } catch {
    return null;
  }
}

/** Reads the service's metadata; anything but a JSON object gives nothing. */
export function readParticipantMetadata(metadata: string): ParticipantMetadata {
  let value: unknown;
  try {
    value = JSON.parse(metadata === '' ? '{}' : metadata);
  } catch {
    return NO_METADATA;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return NO_METADATA;
  const fields = value as Record<string, unknown>;
  return {
    avatarUrl: webUrl(fields.avatarUrl),
    profileStyle: typeof fields.profileStyle === 'string' ? fields.profileStyle : null,
    isVerified: fields.isVerified === true,
  };
}

const isOn = (publication: CallRoomPublication | undefined) =>
  publication !== undefined && !publication.isMuted;

function remoteTrack(
  publication: CallRoomPublication | undefined,
  kind: CallRoomTrack['kind'],
  unmutedOnly: boolean,
): CallRoomTrack | null {
  if (publication === undefined || (unmutedOnly && publication.isMuted)) return null;
  const track = publication.track;
  return track !== null && track.isRemote && track.kind === kind ? track : null;
}

export function toCallParticipant(
  participant: CallRoomParticipant,
  speakers: ReadonlySet<string>,
): CallParticipant {
  const microphone = participant.publication('microphone');
  const camera = participant.publication('camera');
  return {
    identity: participant.identity,
    name: participant.name === '' ? DEFAULT_PARTICIPANT_NAME : participant.name,
    ...readParticipantMetadata(participant.metadata),
    audioTrack: remoteTrack(microphone, 'audio', false),
    cameraTrack: remoteTrack(camera, 'video', true),
    screenTrack: remoteTrack(participant.publication('screen_share'), 'video', true),
    microphoneEnabled: isOn(microphone),
    cameraEnabled: isOn(camera),
    speaking: speakers.has(participant.identity),
  };
}

export { isOn as isPublicationOn };
