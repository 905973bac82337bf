// Logged calls: a one-to-one call (missed, declined, … or its kind) and an assistant call.
import { Bot, PhoneIncoming, PhoneOutgoing, Phone, Video } from 'lucide-react';
import type { CallEndReason, Message } from '../../service/types';
import { formatMediaTime } from '../media';

/** End reasons that mark the card as missed. */
export const MISSED_END_REASONS: ReadonlySet<string> = new Set([
  'MISSED',
  'DECLINED',
  'CANCELLED',
  'BUSY',
  'FAILED',
  'UNREACHABLE',
  'NOT_ALLOWED',
]);

/** The card's title, also its accessible name. */
export function callCardTitle(
  endReason: CallEndReason | null,
  kind: 'AUDIO' | 'VIDEO',
  own: boolean,
): string {
  switch (endReason) {
    case 'MISSED':
      return own ? 'Javob berilmadi' : "O'tkazib yuborilgan qo'ng'iroq";
    case 'DECLINED':
      return "Rad etilgan qo'ng'iroq";
    case 'BUSY':
      return 'Band edi';
    case 'FAILED':
    case 'UNREACHABLE':
      return "Ulanib bo'lmadi";
    case 'CANCELLED':
      return "Bekor qilingan qo'ng'iroq";
    case 'NOT_ALLOWED':
      return "Qo'ng'iroqqa ruxsat yo'q";
    case 'COMPLETED':
    case null:
      return kind === 'VIDEO' ? "Video qo'ng'iroq" : "Audio qo'ng'iroq";
  }
}

export function CallMessageCard({ message, own }: { message: Message; own: boolean }) {
  const call = message.call;
  if (!call) return null;
  const title = callCardTitle(call.endReason, call.kind, own);
  const missed = call.endReason !== null && MISSED_END_REASONS.has(call.endReason);
  const video = call.kind === 'VIDEO';
  const Direction = own ? PhoneOutgoing : PhoneIncoming;
  return (
    <div
      className={missed ? 'call-message-card missed' : 'call-message-card'}
      role="group"
      aria-label={title}
    >
      {video ? <Video aria-hidden="true" /> : <Phone aria-hidden="true" />}
      <div className="call-message-card-text">
        <strong>{title}</strong>
        <span>
          <Direction aria-hidden="true" /> {own ? 'Chiquvchi' : 'Kiruvchi'}
          {call.durationSec !== null &&
            call.durationSec > 0 &&
            ` · ${formatMediaTime(call.durationSec)}`}
        </span>
      </div>
      <span className="call-message-card-kind">{video ? 'Video' : 'Audio'}</span>
    </div>
  );
}

export function AiCallMessageCard({ message }: { message: Message }) {
  const aiCall = message.aiCall;
  if (!aiCall) return null;
  return (
    <div className="call-message-card ai-call-message-card">
      <Bot aria-hidden="true" />
      <div className="call-message-card-text">
        <strong>{"Tavlo AI qo'ng'irog'i"}</strong>
        <span>{aiCall.durationSec ? formatMediaTime(aiCall.durationSec) : 'Yakunlandi'}</span>
      </div>
      <span className="call-message-card-kind">AI</span>
    </div>
  );
}
