// What the one-to-one call's screen shows, its texts, and the pure rules over its phases.
import type { Call, CallKind, UserSummary } from '../../service/types';
import type { PersonCallRequest } from '../shared/call-requests';
import type { CallPhase } from '../shared/call-texts';
import { INITIAL_CALL_MEDIA_SNAPSHOT, type CallMediaSnapshot } from '../media/call-media-snapshot';

export const PERSON_CALL_TEXTS = {
  unanswered: 'Javob berilmadi',
  declined: "Qo'ng'iroqni rad etdingiz",
  ended: "Qo'ng'iroq yakunlandi",
  claimed: 'Boshqa qurilmada javob berildi',
  peerGone: 'Suhbatdosh qayta ulanmadi',
  mediaLost: 'Media aloqasi uzildi',
  devicesOff: "Mikrofon va kamera o'chirilgan",
  incomingVideoBody: "Kiruvchi video qo'ng'iroq",
  incomingAudioBody: "Kiruvchi qo'ng'iroq",
} as const;

/** The notice of a call that comes while this screen's call is under way. */
export function waitingCallNotice(callerName: string): string {
  return `${callerName} qo'ng'iroq qilmoqda. Javob berish uchun joriy qo'ng'iroqni yakunlang.`;
}

export interface PersonCallState {
  readonly phase: CallPhase;
  readonly call: Call | null;
  readonly peer: UserSummary | null;
  readonly kind: CallKind;
  readonly media: CallMediaSnapshot;
  readonly failure: string | null;
  readonly notice: string | null;
  readonly endText: string | null;
  readonly elapsedSeconds: number;
  readonly serverRinging: boolean;
  readonly devicesOpen: boolean;
  readonly minimized: boolean;
  readonly busy: boolean;
  readonly lobby: PersonCallRequest | null;
  readonly lobbyMicrophone: boolean;
  readonly lobbyCamera: boolean;
  readonly ringtoneSilenced: boolean;
  readonly fullscreen: boolean;
  readonly hasRoom: boolean;
}

export const INITIAL_PERSON_CALL_STATE: PersonCallState = {
  phase: 'idle',
  call: null,
  peer: null,
  kind: 'AUDIO',
  media: INITIAL_CALL_MEDIA_SNAPSHOT,
  failure: null,
  notice: null,
  endText: null,
  elapsedSeconds: 0,
  serverRinging: false,
  devicesOpen: false,
  minimized: false,
  busy: false,
  lobby: null,
  lobbyMicrophone: true,
  lobbyCamera: true,
  ringtoneSilenced: false,
  fullscreen: false,
  hasRoom: false,
};

/** The phase an active call's media gives; null when the media says nothing about it. */
export function phaseFromMedia(
  phase: CallPhase,
  media: CallMediaSnapshot,
  wasActive: boolean,
): CallPhase | null {
  if (phase === 'ended' || phase === 'error') return null;
  if (media.connection === 'reconnecting') return 'reconnecting';
  if (media.connection === 'connected' && media.peerPresent) return 'active';
  return wasActive ? 'reconnecting' : 'connecting';
}

/** The screen is kept awake while the call rings for the viewer or runs. */
export function wantsScreenAwake(phase: CallPhase, call: Call | null): boolean {
  if (phase === 'ended' || phase === 'error' || call === null) return false;
  return (phase === 'incoming' && call.status === 'RINGING') || call.status === 'ACTIVE';
}

/** A ringing call in which the viewer is the callee. */
export function ringsForViewer(call: Call): boolean {
  return call.status === 'RINGING' && call.viewer.role === 'CALLEE';
}

/** A call the viewer placed that still rings the other person, and may be cancelled. */
export function ringsFromViewer(call: Call): boolean {
  return (
    call.status === 'RINGING' &&
    call.viewer.role === 'CALLER' &&
    call.viewer.actions.includes('CANCEL')
  );
}

/** False once the call ended or failed on this screen. */
export function callRunsHere(phase: CallPhase): boolean {
  return phase !== 'ended' && phase !== 'error';
}
