// Everything the one-to-one call reaches outside itself: the service, the media room, the call
// window, tones and the clock. Tests give fakes of these.
import type { CallActionWord } from '../service/endpoints/calls';
import type { Call, CallKind, CallWithMedia, MediaGrant, Page } from '../service/types';
import type { LoopingToneKind } from './call-tones';
import type { CallMediaSnapshot } from './media/call-media-snapshot';
import type { CallDeviceKind } from './media/call-room-port';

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

/** The call window's own window, in native window mode only. */
export interface PersonCallWindowPort {
  setAlwaysOnTop(on: boolean): Promise<void>;
  setFullscreen(on: boolean): Promise<void>;
  isFullscreen(): Promise<boolean>;
  /** Calls `listener` after every change of the window's size; returns the function that stops. */
  onResized(listener: () => void): () => void;
  show(): Promise<void>;
  unminimize(): Promise<void>;
  focus(): Promise<void>;
  requestAttention(): Promise<void>;
  notify(title: string, body: string): Promise<void>;
}

export interface PersonCallPorts {
  startCall(start: {
    calleeId: string;
    kind: CallKind;
    idempotencyKey: string;
  }): Promise<CallWithMedia>;
  acceptCall(callId: string): Promise<CallWithMedia>;
  sendCallAction(callId: string, action: CallActionWord): Promise<Call>;
  getCall(callId: string): Promise<Call>;
  listCalls(): Promise<Page<Call>>;
  installationId(): Promise<string>;
  loadMedia(): Promise<PersonCallMedia>;
  tones: { start(kind: LoopingToneKind): void; stop(): void };
  setIncomingRingtone(playing: boolean): Promise<void>;
  emitRingAck(callId: string): void;
  isRealtimeConnected(): boolean;
  invalidateCalls(): void;
  /** The screen stays awake while wanted. */
  wakeLock: { want(on: boolean): void };
  /** Present only in native window mode. */
  window: PersonCallWindowPort | null;
  /** The finish action (the window destroys itself); none in a page. */
  onFinished: (() => void) | null;
  errorMessage(failure: unknown): string;
  now(): number;
}
