// The Uzbek texts that describe a call's phase, its end and its place in the history. Pure.
import type { Call, CallKind } from '../../service/types';

/** The phases of a one-to-one call screen. */
export const CALL_PHASES = [
  'idle',
  'preparing',
  'incoming',
  'outgoing',
  'connecting',
  'reconnecting',
  'active',
  'ended',
  'error',
] as const;
export type CallPhase = (typeof CALL_PHASES)[number];

export const CALL_TEXTS = {
  preparing: 'Qurilmalar tayyorlanmoqda…',
  incomingVideo: "Kiruvchi video qo'ng'iroq",
  incomingAudio: "Kiruvchi audio qo'ng'iroq",
  ringing: 'Jiringlamoqda…',
  sent: 'Chaqiruv yuborildi…',
  connecting: 'Xavfsiz ulanmoqda…',
  reconnecting: 'Aloqa tiklanmoqda…',
  remoteMicrophoneOff: " · Suhbatdosh mikrofoni o'chiq",
  ended: "Qo'ng'iroq yakunlandi",
  failed: "Qo'ng'iroqni boshlab bo'lmadi",
  ongoing: "Qo'ng'iroq davom etmoqda",
  historyActive: 'Davom etmoqda',
  historyCalling: 'Chaqirilmoqda',
  historyIncoming: 'Kiruvchi',
} as const;

export interface CallPhaseTextInput {
  readonly phase: CallPhase;
  readonly kind: CallKind;
  readonly elapsedSeconds: number;
  readonly failure: string | null;
  readonly remoteMicrophoneEnabled: boolean;
  readonly serverRinging: boolean;
}

/** The status line of a one-to-one call screen. */
export function callPhaseText(input: CallPhaseTextInput): string {
  switch (input.phase) {
    case 'preparing':
      return CALL_TEXTS.preparing;
    case 'incoming':
      return input.kind === 'VIDEO' ? CALL_TEXTS.incomingVideo : CALL_TEXTS.incomingAudio;
    case 'outgoing':
      return input.serverRinging ? CALL_TEXTS.ringing : CALL_TEXTS.sent;
    case 'connecting':
      return CALL_TEXTS.connecting;
    case 'reconnecting':
      return CALL_TEXTS.reconnecting;
    case 'active': {
      const elapsed = formatCallElapsed(input.elapsedSeconds);
      return input.remoteMicrophoneEnabled ? elapsed : elapsed + CALL_TEXTS.remoteMicrophoneOff;
    }
    case 'ended':
      return CALL_TEXTS.ended;
    case 'idle':
    case 'error':
      return input.failure ?? CALL_TEXTS.failed;
  }
}

type EndReasonTexts = { readonly caller: string; readonly callee: string };
const both = (text: string): EndReasonTexts => ({ caller: text, callee: text });

const END_REASON_TEXTS: Readonly<Record<NonNullable<Call['endReason']>, EndReasonTexts>> = {
  COMPLETED: both("Qo'ng'iroq yakunlandi"),
  DECLINED: { caller: "Qo'ng'iroq rad etildi", callee: "Qo'ng'iroqni rad etdingiz" },
  CANCELLED: { caller: "Qo'ng'iroqni bekor qildingiz", callee: "Javobsiz qo'ng'iroq" },
  MISSED: { caller: 'Javob berilmadi', callee: "Javobsiz qo'ng'iroq" },
  BUSY: both('Suhbatdosh band'),
  UNREACHABLE: both("Suhbatdoshga bog'lanib bo'lmadi"),
  NOT_ALLOWED: both("Bu foydalanuvchiga qo'ng'iroq qilib bo'lmaydi"),
  FAILED: both('Aloqa uzildi'),
};

/** The fields of a call the texts read. */
export type CallTextSubject = Pick<Call, 'status' | 'endReason'> & {
  readonly viewer: Pick<Call['viewer'], 'role'>;
};

/** The text for a call's end, by its end reason and the viewer's role. */
export function callEndText(call: CallTextSubject): string {
  if (call.endReason === null) {
    return call.status === 'ACTIVE' ? CALL_TEXTS.ongoing : CALL_TEXTS.ended;
  }
  const texts = END_REASON_TEXTS[call.endReason];
  return call.viewer.role === 'CALLER' ? texts.caller : texts.callee;
}

/** The status the call history shows. */
export function callHistoryStatusText(call: CallTextSubject): string {
  if (call.status === 'ACTIVE') return CALL_TEXTS.historyActive;
  if (call.status === 'RINGING') {
    return call.viewer.role === 'CALLER' ? CALL_TEXTS.historyCalling : CALL_TEXTS.historyIncoming;
  }
  return callEndText(call);
}

const MISSED_REASONS: ReadonlySet<Call['endReason']> = new Set([
  'MISSED',
  'CANCELLED',
  'UNREACHABLE',
]);

/** Whether the call counts as missed for the viewer: only a callee misses a call. */
export function isMissedCall(call: CallTextSubject): boolean {
  return call.viewer.role === 'CALLEE' && MISSED_REASONS.has(call.endReason);
}

const twoDigits = (value: number) => String(value).padStart(2, '0');

/** The running time of an active call: mm:ss, or hh:mm:ss from one hour on. */
export function formatCallElapsed(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const rest = whole % 60;
  const fields = hours > 0 ? [hours, minutes, rest] : [minutes, rest];
  return fields.map(twoDigits).join(':');
}
