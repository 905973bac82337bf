// A media room without a media server, behind the same port as the LiveKit client. End-to-end
// and demo builds use it: the stand-in scripts what the other participants do, the own tracks
// come from the browser's devices, and the others' tracks are synthetic.
import { videoConstraints } from './call-room-options';
import type {
  AudioCapture,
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
  ScreenShareCapture,
  VideoCapture,
} from './call-room-port';

/** One scripted happening in the room; the stand-in sends these, tests apply them directly. */
export type CallRoomScript =
  | {
      readonly type: 'peer-joined';
      readonly identity: string;
      readonly name?: string;
      readonly metadata?: string;
    }
  | { readonly type: 'peer-left'; readonly identity: string }
  | {
      readonly type: 'peer-track';
      readonly identity: string;
      readonly source: CallTrackSource;
      readonly on: boolean;
      /** A portrait picture for a camera or screen (a phone held upright). */
      readonly portrait?: boolean;
    }
  | { readonly type: 'speaking'; readonly identities: readonly string[] }
  | { readonly type: 'quality'; readonly identity: string | null; readonly quality: CallQuality }
  | { readonly type: 'reconnecting' }
  | { readonly type: 'signal-reconnecting' }
  | { readonly type: 'reconnected' }
  | { readonly type: 'disconnected' }
  | { readonly type: 'device-error'; readonly kind: MediaDeviceKind; readonly name: string }
  | { readonly type: 'silence' }
  | { readonly type: 'playback'; readonly allowed: boolean }
  | { readonly type: 'devices-changed' };

/** Where the scripted room's own and synthetic tracks come from. */
export interface ScriptedMediaSource {
  capture(
    source: CallTrackSource,
    constraints: MediaTrackConstraints,
    deviceId: string | null,
  ): Promise<MediaStreamTrack>;
  synthetic(kind: 'audio' | 'video', label: string, portrait: boolean): MediaStreamTrack | null;
  listDevices(): Promise<MediaDeviceInfo[]>;
}

/** How the room meets the others of its call: it hears the scripts sent to its grant. */
export interface ScriptedRoomLink {
  open(url: string, token: string, onScript: (script: CallRoomScript) => void): Promise<() => void>;
}

class StreamTrack implements CallRoomTrack {
  constructor(
    readonly kind: 'audio' | 'video',
    readonly isRemote: boolean,
    readonly media: MediaStreamTrack | null,
  ) {}

  attach(element: HTMLMediaElement): void {
    if (this.media !== null && typeof MediaStream === 'function') {
      element.srcObject = new MediaStream([this.media]);
    }
  }

  detach(element: HTMLMediaElement): void {
    element.srcObject = null;
  }

  stop(): void {
    this.media?.stop();
  }
}

class Publication implements CallRoomPublication {
  constructor(
    public isMuted: boolean,
    public track: StreamTrack | null,
  ) {}
}

class ScriptedParticipant implements CallRoomParticipant {
  connectionQuality: CallQuality = 'unknown';
  readonly publications = new Map<CallTrackSource, Publication>();

  constructor(
    readonly identity: string,
    readonly name: string,
    readonly metadata: string,
  ) {}

  publication(source: CallTrackSource): CallRoomPublication | undefined {
    return this.publications.get(source);
  }
}

const TRACK_KIND: Readonly<Record<CallTrackSource, 'audio' | 'video'>> = {
  microphone: 'audio',
  camera: 'video',
  screen_share: 'video',
};

const DEVICE_OF_SOURCE: Partial<Record<CallTrackSource, CallDeviceKind>> = {
  microphone: 'audioinput',
  camera: 'videoinput',
};

class ScriptedLocalParticipant extends ScriptedParticipant implements CallRoomLocalParticipant {
  constructor(
    private readonly room: ScriptedCallRoom,
    identity: string,
  ) {
    super(identity, '', '');
  }

  setMicrophoneEnabled(on: boolean, capture: AudioCapture): Promise<void> {
    return this.setSource('microphone', on, { ...capture });
  }

  setCameraEnabled(on: boolean, capture: VideoCapture): Promise<void> {
    return this.setSource('camera', on, videoConstraints(capture));
  }

  setScreenShareEnabled(on: boolean, capture: ScreenShareCapture): Promise<void> {
    return this.setSource('screen_share', on, { displaySurface: capture.video.displaySurface });
  }

  stopTracks(): void {
    for (const publication of this.publications.values()) publication.track?.stop();
    this.publications.clear();
  }

  async recapture(source: CallTrackSource, deviceId: string): Promise<void> {
    const publication = this.publications.get(source);
    if (publication === undefined || publication.isMuted) return;
    const media = await this.room.media.capture(source, {}, deviceId);
    publication.track?.stop();
    publication.track = new StreamTrack(TRACK_KIND[source], false, media);
  }

  // Like the library: the first turn on publishes, later switches mute and unmute.
  private async setSource(
    source: CallTrackSource,
    on: boolean,
    constraints: MediaTrackConstraints,
  ): Promise<void> {
    const publication = this.publications.get(source);
    if (!on) {
      if (publication === undefined || publication.isMuted) return;
      if (source === 'screen_share') {
        publication.track?.stop();
        this.publications.delete(source);
        this.room.emit('localTrackUnpublished');
        return;
      }
      publication.isMuted = true;
      publication.track?.stop();
      this.room.emit('trackMuted');
      return;
    }
    if (publication !== undefined && !publication.isMuted) return;
    const device = DEVICE_OF_SOURCE[source];
    const deviceId = device === undefined ? null : (this.room.getActiveDevice(device) ?? null);
    const media = await this.room.media.capture(source, constraints, deviceId);
    const track = new StreamTrack(TRACK_KIND[source], false, media);
    if (publication === undefined) {
      this.publications.set(source, new Publication(false, track));
      this.room.emit('localTrackPublished');
    } else {
      publication.isMuted = false;
      publication.track = track;
      this.room.emit('trackUnmuted');
    }
  }
}

type Handlers = { [E in CallRoomEvent]?: ((...args: CallRoomEvents[E]) => void)[] };

export class ScriptedCallRoom implements CallRoom {
  readonly localParticipant: ScriptedLocalParticipant;
  private readonly others = new Map<string, ScriptedParticipant>();
  private readonly handlers: Handlers = {};
  private readonly activeDevices = new Map<CallDeviceKind, string>();
  private playbackAllowed = true;
  private closeLink: (() => void) | null = null;
  private connected = false;

  constructor(
    readonly media: ScriptedMediaSource,
    private readonly link: ScriptedRoomLink,
  ) {
    this.localParticipant = new ScriptedLocalParticipant(this, '');
  }

  get remoteParticipants(): readonly CallRoomParticipant[] {
    return [...this.others.values()];
  }

  get canPlaybackAudio(): boolean {
    return this.playbackAllowed;
  }

  on<E extends CallRoomEvent>(event: E, handler: (...args: CallRoomEvents[E]) => void): void {
    const list = (this.handlers[event] ?? []) as ((...args: CallRoomEvents[E]) => void)[];
    list.push(handler);
    (this.handlers as Record<string, unknown>)[event] = list;
  }

  emit<E extends CallRoomEvent>(event: E, ...args: CallRoomEvents[E]): void {
    const list = (this.handlers[event] ?? []) as ((...args: CallRoomEvents[E]) => void)[];
    for (const handler of [...list]) handler(...args);
  }

  async connect(url: string, token: string): Promise<void> {
    this.closeLink = await this.link.open(url, token, (script) => {
      this.apply(script);
    });
    // The grant's token is the identity here; the service signs real ones.
    (this.localParticipant as { identity: string }).identity = identityOfToken(token);
    this.connected = true;
  }

  disconnect(): Promise<void> {
    this.closeLink?.();
    this.closeLink = null;
    if (this.connected) {
      this.connected = false;
      this.emit('disconnected');
    }
    return Promise.resolve();
  }

  startAudio(): Promise<void> {
    return this.playbackAllowed
      ? Promise.resolve()
      : Promise.reject(new DOMException('play() needs a user gesture', 'NotAllowedError'));
  }

  async switchActiveDevice(kind: CallDeviceKind, deviceId: string): Promise<boolean> {
    const devices = await this.media.listDevices();
    if (!devices.some((device) => device.kind === kind && device.deviceId === deviceId))
      return false;
    this.activeDevices.set(kind, deviceId);
    if (kind === 'audioinput') await this.localParticipant.recapture('microphone', deviceId);
    if (kind === 'videoinput') await this.localParticipant.recapture('camera', deviceId);
    this.emit('activeDeviceChanged');
    return true;
  }

  getActiveDevice(kind: CallDeviceKind): string | undefined {
    return this.activeDevices.get(kind);
  }

  /** Plays one scripted happening. */
  apply(script: CallRoomScript): void {
    switch (script.type) {
      case 'peer-joined':
        if (this.others.has(script.identity)) return;
        this.others.set(
          script.identity,
          new ScriptedParticipant(script.identity, script.name ?? '', script.metadata ?? ''),
        );
        this.emit('participantConnected');
        return;
      case 'peer-left':
        if (this.others.delete(script.identity)) this.emit('participantDisconnected');
        return;
      case 'peer-track':
        this.setPeerTrack(script.identity, script.source, script.on, script.portrait ?? false);
        return;
      case 'speaking':
        this.emit('activeSpeakersChanged', [...script.identities]);
        return;
      case 'quality': {
        const participant =
          script.identity === null || script.identity === this.localParticipant.identity
            ? this.localParticipant
            : this.others.get(script.identity);
        if (participant === undefined) return;
        participant.connectionQuality = script.quality;
        this.emit('connectionQualityChanged');
        return;
      }
      case 'reconnecting':
        this.emit('reconnecting');
        return;
      case 'signal-reconnecting':
        this.emit('signalReconnecting');
        return;
      case 'reconnected':
        this.emit('reconnected');
        return;
      case 'disconnected':
        this.closeLink?.();
        this.closeLink = null;
        this.connected = false;
        this.emit('disconnected');
        return;
      case 'device-error':
        this.emit('mediaDevicesError', new DOMException(script.name, script.name), script.kind);
        return;
      case 'silence':
        this.emit('localAudioSilenceDetected');
        return;
      case 'playback':
        this.playbackAllowed = script.allowed;
        this.emit('audioPlaybackChanged');
        return;
      case 'devices-changed':
        this.emit('mediaDevicesChanged');
        return;
    }
  }

  private setPeerTrack(
    identity: string,
    source: CallTrackSource,
    on: boolean,
    portrait: boolean,
  ): void {
    const participant = this.others.get(identity);
    if (participant === undefined) return;
    const publication = participant.publications.get(source);
    if (!on) {
      if (publication === undefined) return;
      publication.isMuted = true;
      this.emit('trackMuted');
      return;
    }
    const kind = TRACK_KIND[source];
    const track = new StreamTrack(
      kind,
      true,
      this.media.synthetic(kind, participant.name, portrait),
    );
    if (publication === undefined) {
      participant.publications.set(source, new Publication(false, track));
      this.emit('trackSubscribed');
    } else {
      publication.isMuted = false;
      publication.track = track;
      this.emit('trackUnmuted');
    }
  }
}

/** A scripted grant's token is "<room>:<identity>"; a bare token is its own identity. */
export function identityOfToken(token: string): string {
  const separator = token.lastIndexOf(':');
  return separator < 0 ? token : token.slice(separator + 1);
}

export function scriptedRoomProvider(
  media: ScriptedMediaSource,
  link: ScriptedRoomLink,
): CallRoomProvider {
  return {
    createRoom: () => new ScriptedCallRoom(media, link),
    listDevices: () => media.listDevices(),
  };
}
