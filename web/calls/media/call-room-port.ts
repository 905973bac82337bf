// The small port through which the call media reaches its room. The product build passes it
// through to the LiveKit client; end-to-end and demo builds put a scripted room behind it, since
// no media server is reachable there and the Linux web view has no WebRTC.

export type CallQuality = 'excellent' | 'good' | 'poor' | 'lost' | 'unknown';
export type CallTrackSource = 'microphone' | 'camera' | 'screen_share';
export type CallDeviceKind = 'audioinput' | 'audiooutput' | 'videoinput';

/** A media track as the call screen uses it. */
export interface CallRoomTrack {
  readonly kind: 'audio' | 'video';
  /** True for a track received from another participant. */
  readonly isRemote: boolean;
  attach(element: HTMLMediaElement): void;
  detach(element: HTMLMediaElement): void;
}

export interface CallRoomPublication {
  readonly isMuted: boolean;
  readonly track: CallRoomTrack | null;
}

export interface CallRoomParticipant {
  readonly identity: string;
  readonly name: string;
  /** JSON text set by the service; may be empty. */
  readonly metadata: string;
  readonly connectionQuality: CallQuality;
  publication(source: CallTrackSource): CallRoomPublication | undefined;
}

export interface AudioCapture {
  readonly autoGainControl: boolean;
  readonly channelCount: number;
  readonly echoCancellation: boolean;
  readonly noiseSuppression: boolean;
  readonly sampleRate: number;
}

export interface VideoCapture {
  readonly frameRate: { readonly ideal: number; readonly max: number };
  readonly resolution: {
    readonly width: number;
    readonly height: number;
    readonly frameRate: number;
    readonly aspectRatio: number;
  };
}

export interface CallRoomLocalParticipant extends CallRoomParticipant {
  setMicrophoneEnabled(on: boolean, capture: AudioCapture): Promise<void>;
  setCameraEnabled(on: boolean, capture: VideoCapture): Promise<void>;
  setScreenShareEnabled(on: boolean, capture: ScreenShareCapture): Promise<void>;
  /** Stops every own track. */
  stopTracks(): void;
}

export interface ScreenShareCapture {
  readonly audio: false;
  readonly video: { readonly displaySurface: 'monitor' };
  readonly contentHint: 'detail';
  readonly surfaceSwitching: 'include';
  readonly systemAudio: 'exclude';
}

/** The room events the call media reacts to, named as the LiveKit client names them. */
export interface CallRoomEvents {
  reconnecting: [];
  signalReconnecting: [];
  reconnected: [];
  disconnected: [];
  participantConnected: [];
  participantDisconnected: [];
  trackSubscribed: [];
  trackUnsubscribed: [];
  trackMuted: [];
  trackUnmuted: [];
  localTrackPublished: [];
  localTrackUnpublished: [];
  activeSpeakersChanged: [identities: readonly string[]];
  connectionQualityChanged: [];
  audioPlaybackChanged: [];
  mediaDevicesChanged: [];
  activeDeviceChanged: [];
  mediaDevicesError: [error: unknown, kind: MediaDeviceKind | undefined];
  localAudioSilenceDetected: [];
}
export type CallRoomEvent = keyof CallRoomEvents;

export interface CallRoomConnectOptions {
  readonly autoSubscribe: boolean;
  readonly maxRetries: number;
  readonly peerConnectionTimeout: number;
  readonly websocketTimeout: number;
}

export interface CallRoom {
  readonly localParticipant: CallRoomLocalParticipant;
  /** The other participants in the room's order. */
  readonly remoteParticipants: readonly CallRoomParticipant[];
  readonly canPlaybackAudio: boolean;
  on<E extends CallRoomEvent>(event: E, handler: (...args: CallRoomEvents[E]) => void): void;
  connect(url: string, token: string, options: CallRoomConnectOptions): Promise<void>;
  disconnect(): Promise<void>;
  startAudio(): Promise<void>;
  switchActiveDevice(kind: CallDeviceKind, deviceId: string): Promise<boolean>;
  getActiveDevice(kind: CallDeviceKind): string | undefined;
}

/** What a build provides behind the port: rooms, and the list of local devices. */
export interface CallRoomProvider {
  createRoom(): CallRoom;
  /** All local media devices, without asking for permission. */
  listDevices(): Promise<MediaDeviceInfo[]>;
}
