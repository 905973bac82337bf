import { useQuery } from '@tanstack/react-query';
import { Pin } from 'lucide-react';
import { memo, useState } from 'react';
import { listPinnedMessages } from '../../service/endpoints';
import { queryKeys } from '../../service/query-keys';
import type { Message } from '../../service/types';
import './pins.css';

const PINNED_TITLE = 'Qadalgan xabar';
const ATTACHMENT_ONLY_TEXT = 'Biriktirilgan fayl';

/** What the bar says of one pin. */
export function pinnedMessageText(message: Pick<Message, 'body' | 'attachments'>): string {
  const body = message.body?.trim() ?? '';
  if (body !== '') return body;
  return message.attachments.length > 0 ? ATTACHMENT_ONLY_TEXT : PINNED_TITLE;
}

export interface PinnedMessagesBarProps {
  readonly conversationId: string;
  readonly onJump: (messageId: string) => void;
}

/** Memoised: the timeline above which it sits draws again whenever a page of messages arrives. */
export const PinnedMessagesBar = memo(function PinnedMessagesBar({
  conversationId,
  onJump,
}: PinnedMessagesBarProps) {
  const pins = useQuery({
    queryKey: queryKeys.pins.of(conversationId),
    queryFn: () => listPinnedMessages(conversationId),
  });
  // Kept across refetches, so the walk through the pins goes on where it was.
  const [position, setPosition] = useState(0);
  const list = pins.data ?? [];
  const shown = list[position % Math.max(list.length, 1)];
  if (pins.isError || shown === undefined) return null;

  const number = (position % list.length) + 1;
  const text = pinnedMessageText(shown);
  const count = ` ${String(number)} / ${String(list.length)}`;

  // The name comes from the content: the parts only a screen reader needs are hidden from view,
  // so what is seen is always part of what is heard.
  return (
    <button
      type="button"
      className="pinned-message-bar"
      onClick={() => {
        onJump(shown.id);
        setPosition(number % list.length);
      }}
    >
      <Pin size={16} aria-hidden="true" />
      <strong className="pinned-message-title">
        {PINNED_TITLE}
        {list.length > 1 ? (
          count
        ) : (
          <>
            {' '}
            <span className="sr-only">{count.trim()}</span>
          </>
        )}
      </strong>
      <span className="sr-only">:</span> <span className="pinned-message-text">{text}</span>
    </button>
  );
});
