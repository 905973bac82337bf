// Everything the one-to-one call reaches outside itself: the service, the media room, the call
// window, tones and the clock. Tests give fakes of these.
import type { CallActionWord } from '../../service/endpoints/calls';
import type { Call, CallKind, CallWithMedia, Page } from '../../service/types';
import type { LoopingToneKind } from '../shared/call-tones';
import type { PersonCallHoldPort } from './person-call-hold';
import type { PersonCallMedia } from '../shared/session-media';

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
  /** The call window's hold on its call, kept across its page's restarts; none in a page. */
  hold: PersonCallHoldPort | null;
  /** The finish action (the window destroys itself); none in a page. */
  onFinished: (() => void) | null;
  errorMessage(failure: unknown): string;
  now(): number;
}
