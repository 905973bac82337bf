// The port passed through to the LiveKit client, for product builds.
import {
  ConnectionQuality,
  RemoteAudioTrack,
  RemoteVideoTrack,
  Room,
  RoomEvent,
  Track,
  type Participant,
  type TrackPublication,
} from 'livekit-client';
import { callRoomOptions } from './call-room-options';
import type {
  CallDeviceKind,
  CallQuality,
  CallRoom,
  CallRoomEvent,
  CallRoomEvents,
  CallRoomLocalParticipant,
  CallRoomParticipant,
  CallRoomProvider,
  CallRoomPublication,
  CallRoomTrack,
  CallTrackSource,
} from './call-room-port';

const SOURCES: Readonly<Record<CallTrackSource, Track.Source>> = {
  microphone: Track.Source.Microphone,
  camera: Track.Source.Camera,
  screen_share: Track.Source.ScreenShare,
};

const QUALITIES: Readonly<Record<ConnectionQuality, CallQuality>> = {
  [ConnectionQuality.Excellent]: 'excellent',
  [ConnectionQuality.Good]: 'good',
  [ConnectionQuality.Poor]: 'poor',
  [ConnectionQuality.Lost]: 'lost',
  [ConnectionQuality.Unknown]: 'unknown',
};

function asTrack(track: Track | undefined): CallRoomTrack | null {
  if (track === undefined) return null;
  return {
    kind: track.kind === Track.Kind.Audio ? 'audio' : 'video',
    isRemote: track instanceof RemoteAudioTrack || track instanceof RemoteVideoTrack,
    attach: (element) => void track.attach(element),
    detach: (element) => void track.detach(element),
  };
}

// Track wrappers are kept per library track so the screen sees one object per track.
const wrappers = new WeakMap<Track, CallRoomTrack>();
function wrapped(track: Track | undefined): CallRoomTrack | null {
  if (track === undefined) return null;
  let wrapper = wrappers.get(track);
  if (wrapper === undefined) {
    wrapper = asTrack(track) ?? undefined;
    if (wrapper === undefined) return null;
    wrappers.set(track, wrapper);
  }
  return wrapper;
}

function publicationOf(publication: TrackPublication | undefined): CallRoomPublication | undefined {
  if (publication === undefined) return undefined;
  return { isMuted: publication.isMuted, track: wrapped(publication.track) };
}

function participantOf(participant: Participant): CallRoomParticipant {
  return {
    identity: participant.identity,
    name: participant.name ?? '',
    metadata: participant.metadata ?? '',
    connectionQuality: QUALITIES[participant.connectionQuality],
    publication: (source) => publicationOf(participant.getTrackPublication(SOURCES[source])),
  };
}

type PlainRoomEvent = Exclude<CallRoomEvent, 'activeSpeakersChanged' | 'mediaDevicesError'>;

const ROOM_EVENTS: Readonly<Record<PlainRoomEvent, RoomEvent>> = {
  reconnecting: RoomEvent.Reconnecting,
  signalReconnecting: RoomEvent.SignalReconnecting,
  reconnected: RoomEvent.Reconnected,
  disconnected: RoomEvent.Disconnected,
  participantConnected: RoomEvent.ParticipantConnected,
  participantDisconnected: RoomEvent.ParticipantDisconnected,
  trackSubscribed: RoomEvent.TrackSubscribed,
  trackUnsubscribed: RoomEvent.TrackUnsubscribed,
  trackMuted: RoomEvent.TrackMuted,
  trackUnmuted: RoomEvent.TrackUnmuted,
  localTrackPublished: RoomEvent.LocalTrackPublished,
  localTrackUnpublished: RoomEvent.LocalTrackUnpublished,
  connectionQualityChanged: RoomEvent.ConnectionQualityChanged,
  audioPlaybackChanged: RoomEvent.AudioPlaybackStatusChanged,
  mediaDevicesChanged: RoomEvent.MediaDevicesChanged,
  activeDeviceChanged: RoomEvent.ActiveDeviceChanged,
  localAudioSilenceDetected: RoomEvent.LocalAudioSilenceDetected,
};

class LiveKitRoom implements CallRoom {
  private readonly room = new Room(callRoomOptions());
  readonly localParticipant: CallRoomLocalParticipant;

  constructor() {
    const local = this.room.localParticipant;
    this.localParticipant = {
      get identity() {
        return local.identity;
      },
      get name() {
        return local.name ?? '';
      },
      get metadata() {
        return local.metadata ?? '';
      },
      get connectionQuality() {
        return QUALITIES[local.connectionQuality];
      },
      publication: (source) => publicationOf(local.getTrackPublication(SOURCES[source])),
      setMicrophoneEnabled: async (on, capture) => {
        await local.setMicrophoneEnabled(on, { ...capture });
      },
      setCameraEnabled: async (on, capture) => {
        await local.setCameraEnabled(on, {
          frameRate: { ...capture.frameRate },
          resolution: { ...capture.resolution },
        });
      },
      setScreenShareEnabled: async (on, capture) => {
        await local.setScreenShareEnabled(on, {
          audio: capture.audio,
          video: { displaySurface: capture.video.displaySurface },
          contentHint: capture.contentHint,
          surfaceSwitching: capture.surfaceSwitching,
          systemAudio: capture.systemAudio,
        });
      },
      stopTracks: () => {
        for (const publication of local.trackPublications.values()) publication.track?.stop();
      },
    };
  }

  get remoteParticipants(): readonly CallRoomParticipant[] {
    return [...this.room.remoteParticipants.values()].map(participantOf);
  }

  get canPlaybackAudio(): boolean {
    return this.room.canPlaybackAudio;
  }

  on<E extends CallRoomEvent>(event: E, handler: (...args: CallRoomEvents[E]) => void): void {
    const call = handler as (...args: unknown[]) => void;
    const name: CallRoomEvent = event;
    if (name === 'activeSpeakersChanged') {
      this.room.on(RoomEvent.ActiveSpeakersChanged, (speakers) => {
        call(speakers.map((speaker) => speaker.identity));
      });
    } else if (name === 'mediaDevicesError') {
      this.room.on(RoomEvent.MediaDevicesError, (error, kind) => {
        call(error, kind);
      });
    } else {
      // The other events carry nothing the call media reads.
      this.room.on(ROOM_EVENTS[name], () => {
        call();
      });
    }
  }

  connect(url: string, token: string, options: Parameters<CallRoom['connect']>[2]) {
    return this.room.connect(url, token, options);
  }

  disconnect(): Promise<void> {
    return this.room.disconnect();
  }

  startAudio(): Promise<void> {
    return this.room.startAudio();
  }

  switchActiveDevice(kind: CallDeviceKind, deviceId: string): Promise<boolean> {
    return this.room.switchActiveDevice(kind, deviceId);
  }

  getActiveDevice(kind: CallDeviceKind): string | undefined {
    return this.room.getActiveDevice(kind);
  }
}

export const callRoomProvider: CallRoomProvider = {
  createRoom: () => new LiveKitRoom(),
  listDevices: () => Room.getLocalDevices(undefined, false),
};
