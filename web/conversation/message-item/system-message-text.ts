import type { Message } from '../../service/types';

const SYSTEM_TEXTS: Readonly<Record<string, string>> = {
  'member.joined': "Suhbatga yangi a'zo qo'shildi",
  'member.added': "Suhbatga a'zo qo'shildi",
  'member.left': "A'zo suhbatni tark etdi",
  'member.removed': "A'zo suhbatdan chiqarildi",
  'owner.changed': "Suhbat egasi o'zgardi",
  'thread.status': 'Suhbat holati yangilandi',
};
const SYSTEM_FALLBACK_TEXT = 'Suhbat yangilandi';

export function systemMessageText(message: Pick<Message, 'system'>): string {
  const event = message.system?.event;
  return (
    (event !== undefined && Object.hasOwn(SYSTEM_TEXTS, event) ? SYSTEM_TEXTS[event] : undefined) ??
    SYSTEM_FALLBACK_TEXT
  );
}
