// The conversation's pinned messages; choosing one jumps to it in the timeline.
import { useQuery } from '@tanstack/react-query';
import { Pin } from 'lucide-react';
import { errorMessage } from '../service/api-error';
import { listPinnedMessages } from '../service/endpoints';
import { queryKeys } from '../service/query-keys';
import type { Message } from '../service/types';
import { INSPECTOR_TEXTS } from './inspector-texts';

export function pinnedSender(message: Pick<Message, 'sender' | 'senderBusiness'>): string {
  return message.sender?.displayName ?? message.senderBusiness?.name ?? INSPECTOR_TEXTS.tavlo;
}

export function pinnedText(message: Pick<Message, 'body' | 'attachments'>): string {
  if (message.body !== null && message.body !== '') return message.body;
  return message.attachments.length > 0 ? INSPECTOR_TEXTS.attachment : INSPECTOR_TEXTS.message;
}

export function PinnedMessages({
  conversationId,
  onJump,
}: {
  readonly conversationId: string;
  readonly onJump: (messageId: string) => void;
}) {
  const pins = useQuery({
    queryKey: queryKeys.pins.of(conversationId),
    queryFn: () => listPinnedMessages(conversationId),
  });
  let body;
  if (pins.isPending) body = <p>{INSPECTOR_TEXTS.pinsLoading}</p>;
  else if (pins.isError) body = <p role="alert">{errorMessage(pins.error)}</p>;
  else if (pins.data.length === 0) body = <p>{INSPECTOR_TEXTS.noPins}</p>;
  else {
    body = (
      <ul className="inspector-pins">
        {pins.data.map((message) => (
          <li key={message.id}>
            <button
              type="button"
              className="inspector-pin"
              onClick={() => {
                onJump(message.id);
              }}
            >
              <strong>{pinnedSender(message)}</strong>
              <span>{pinnedText(message)}</span>
            </button>
          </li>
        ))}
      </ul>
    );
  }
  return (
    <section className="inspector-section" aria-label={INSPECTOR_TEXTS.pinned}>
      <h4>
        <Pin size={14} aria-hidden="true" />
        {INSPECTOR_TEXTS.pinned}
      </h4>
      {body}
    </section>
  );
}
