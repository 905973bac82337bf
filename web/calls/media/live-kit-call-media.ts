// One call's media room: connects with the service's grant, keeps the snapshot the call screen
// draws, and tells an unexpected disconnection apart from its own.
import type { CallKind, MediaGrant } from '../../service/types';
import {
  callQuality,
  INITIAL_CALL_MEDIA_SNAPSHOT,
  isPublicationOn,
  toCallParticipant,
  type CallMediaSnapshot,
} from './call-media-snapshot';
import { cameraFallbackNotice, deviceErrorText, tryStartCallAudio } from './call-devices';
import {
  AUDIO_CAPTURE_DEFAULTS,
  CALL_CONNECT_OPTIONS,
  SCREEN_SHARE_CAPTURE,
  VIDEO_CAPTURE_DEFAULTS,
} from './call-room-options';
import type {
  CallDeviceKind,
  CallRoom,
  CallRoomEvent,
  CallRoomProvider,
  CallRoomTrack,
} from './call-room-port';

export const DEVICE_SWITCH_FAILED_TEXT = "Qurilmani almashtirib bo'lmadi";
export const DEVICE_LIST_FAILED_TEXT = "Media qurilmalari ro'yxatini olib bo'lmadi";
export const SILENT_MICROPHONE_TEXT =
  'Mikrofondan ovoz kelmayapti. Qurilma va tizim sozlamalarini tekshiring.';

export interface CallMediaChoices {
  readonly microphoneEnabled?: boolean;
  readonly cameraEnabled?: boolean;
}

const videoCapture = () => VIDEO_CAPTURE_DEFAULTS;

// Events that only change which tracks and participants there are.
const TRACK_EVENTS: readonly CallRoomEvent[] = [
  'participantConnected',
  'participantDisconnected',
  'trackSubscribed',
  'trackUnsubscribed',
  'trackMuted',
  'trackUnmuted',
  'localTrackPublished',
  'localTrackUnpublished',
];

export class LiveKitCallMedia {
  private readonly room: CallRoom;
  private snapshot: CallMediaSnapshot = INITIAL_CALL_MEDIA_SNAPSHOT;
  private speakers = new Set<string>();
  private live = false;
  private closing = false;

  constructor(
    private readonly onChange: (snapshot: CallMediaSnapshot) => void,
    private readonly onUnexpectedDisconnect: () => void,
    private readonly provider: CallRoomProvider,
  ) {
    this.room = provider.createRoom();
    this.bindEvents();
  }

  get current(): CallMediaSnapshot {
    return this.snapshot;
  }

  async connect(
    grant: Pick<MediaGrant, 'serverUrl' | 'participantToken'>,
    kind: CallKind,
    cameraAvailable: boolean,
    choices: CallMediaChoices = {},
  ): Promise<void> {
    const { microphoneEnabled = true, cameraEnabled = true } = choices;
    this.update({ connection: 'connecting' });
    await this.room.connect(grant.serverUrl, grant.participantToken, CALL_CONNECT_OPTIONS);
    const playing = await tryStartCallAudio(
      () => this.room.startAudio(),
      () => this.room.canPlaybackAudio,
    );
    this.update({ audioPlaybackBlocked: !playing });
    await this.room.localParticipant.setMicrophoneEnabled(microphoneEnabled, {
      ...AUDIO_CAPTURE_DEFAULTS,
    });
    if (kind === 'VIDEO' && cameraAvailable && cameraEnabled) {
      try {
        await this.room.localParticipant.setCameraEnabled(true, videoCapture());
      } catch (error) {
        this.update({ notice: cameraFallbackNotice(error) });
      }
    }
    this.live = true;
    this.update({ connection: 'connected' });
    this.syncTracks();
    await this.refreshDevices();
  }

  async setMicrophoneEnabled(on: boolean): Promise<void> {
    await this.room.localParticipant.setMicrophoneEnabled(on, { ...AUDIO_CAPTURE_DEFAULTS });
    this.syncTracks();
  }

  async setCameraEnabled(on: boolean): Promise<void> {
    await this.room.localParticipant.setCameraEnabled(on, videoCapture());
    this.update({ notice: null });
    this.syncTracks();
    await this.refreshDevices();
  }

  /** A refusal by the user reaches the caller as a "NotAllowedError". */
  async setScreenSharing(on: boolean): Promise<void> {
    await this.room.localParticipant.setScreenShareEnabled(on, SCREEN_SHARE_CAPTURE);
    this.syncTracks();
  }

  async switchDevice(kind: CallDeviceKind, deviceId: string): Promise<void> {
    const switched = await this.room.switchActiveDevice(kind, deviceId);
    if (!switched) throw new Error(DEVICE_SWITCH_FAILED_TEXT);
    this.update({ notice: null, ...this.activeDevices() });
  }

  /** Must run inside a user gesture. */
  async resumeAudio(): Promise<void> {
    try {
      await this.room.startAudio();
    } finally {
      this.update({ audioPlaybackBlocked: !this.room.canPlaybackAudio });
    }
  }

  async refreshDevices(): Promise<void> {
    try {
      const devices = await this.provider.listDevices();
      this.update({ devices, ...this.activeDevices() });
    } catch {
      this.update({ notice: DEVICE_LIST_FAILED_TEXT });
    }
  }

  async disconnect(): Promise<void> {
    this.closing = true;
    this.live = false;
    try {
      await this.room.disconnect();
    } finally {
      this.room.localParticipant.stopTracks();
      this.speakers = new Set();
      this.snapshot = INITIAL_CALL_MEDIA_SNAPSHOT;
      this.onChange(this.snapshot);
    }
  }

  private bindEvents(): void {
    const room = this.room;
    room.on('reconnecting', () => {
      this.update({ connection: 'reconnecting' });
    });
    room.on('signalReconnecting', () => {
      this.update({ connection: 'reconnecting' });
    });
    room.on('reconnected', () => {
      this.update({ connection: 'connected', notice: null });
      this.syncTracks();
    });
    room.on('disconnected', () => {
      this.update({ connection: 'disconnected' });
      if (this.live && !this.closing) this.onUnexpectedDisconnect();
    });
    for (const event of TRACK_EVENTS)
      room.on(event, () => {
        this.syncTracks();
      });
    room.on('activeSpeakersChanged', (identities) => {
      this.speakers = new Set(identities);
      const local = room.localParticipant.identity;
      this.update({
        localSpeaking: this.speakers.has(local),
        remoteSpeaking: identities.some((identity) => identity !== local),
      });
      this.syncTracks();
    });
    room.on('connectionQualityChanged', () => {
      this.syncQuality();
    });
    room.on('audioPlaybackChanged', () => {
      this.update({ audioPlaybackBlocked: !room.canPlaybackAudio });
    });
    room.on('mediaDevicesChanged', () => void this.refreshDevices());
    room.on('activeDeviceChanged', () => {
      this.update(this.activeDevices());
    });
    room.on('mediaDevicesError', (error, kind) => {
      this.update({
        notice: deviceErrorText(kind === 'videoinput' ? 'camera' : 'microphone', error),
      });
    });
    room.on('localAudioSilenceDetected', () => {
      this.update({ notice: SILENT_MICROPHONE_TEXT });
    });
  }

  private syncTracks(): void {
    const room = this.room;
    const local = room.localParticipant;
    const participants = room.remoteParticipants.map((participant) =>
      toCallParticipant(participant, this.speakers),
    );
    const [peer] = participants;
    const localCamera = local.publication('camera')?.track ?? null;
    this.update({
      localIdentity: local.identity,
      peerPresent: participants.length > 0,
      remoteSpeaking: participants.some((participant) => participant.speaking),
      microphoneEnabled: isPublicationOn(local.publication('microphone')),
      cameraEnabled: isPublicationOn(local.publication('camera')),
      screenSharing: isPublicationOn(local.publication('screen_share')),
      remoteMicrophoneEnabled: peer?.microphoneEnabled ?? false,
      remoteCameraEnabled: peer?.cameraEnabled ?? false,
      remoteCameraTrack: peer?.cameraTrack ?? null,
      remoteScreenTrack: peer?.screenTrack ?? null,
      remoteAudioTrack: peer?.audioTrack ?? null,
      localCameraTrack: isLocalVideo(localCamera) ? localCamera : null,
      remoteParticipants: participants,
    });
  }

  private syncQuality(): void {
    const room = this.room;
    this.update({
      quality: callQuality(room.localParticipant.connectionQuality, room.remoteParticipants),
    });
  }

  private activeDevices(): Pick<
    CallMediaSnapshot,
    'activeMicrophoneId' | 'activeSpeakerId' | 'activeCameraId'
  > {
    return {
      activeMicrophoneId: this.room.getActiveDevice('audioinput') ?? null,
      activeSpeakerId: this.room.getActiveDevice('audiooutput') ?? null,
      activeCameraId: this.room.getActiveDevice('videoinput') ?? null,
    };
  }

  private update(change: Partial<CallMediaSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...change };
    this.onChange(this.snapshot);
  }
}

function isLocalVideo(track: CallRoomTrack | null): track is CallRoomTrack {
  return track !== null && !track.isRemote && track.kind === 'video';
}
