// Everything a message shows besides its text and reactions, in a fixed order; a message with
// nothing else to show gets a card naming its type.
import { Forward } from 'lucide-react';
import type { Message } from '../../service/types';
import { MessageAttachments } from '../media';
import { AiCallMessageCard, CallMessageCard } from './call-cards';
import {
  AiActionCard,
  ExpenseRecordCard,
  ListingShareCard,
  LocationCard,
  PostShareCard,
  ProfileGiftCard,
  StickerCard,
  UnknownMessageCard,
} from './content-cards';
import { LinkPreviewList } from './link-preview-list';
import './cards.css';

export interface MessageCardsProps {
  readonly message: Message;
  /** The viewer sent the message. */
  readonly own: boolean;
}

export function MessageCards({ message, own }: MessageCardsProps) {
  const hasPost = message.postCard !== null || message.type === 'POST_CARD';
  const hasListing = message.listingCard !== null || message.type === 'LISTING_CARD';
  const hasAttachments = message.attachments.length > 0;
  const hasPreviews = message.linkPreviews.length > 0 || message.linkPreviewState === 'pending';
  const hasExpense = message.teskaZumor !== null;
  const drewSomething =
    message.sticker !== null ||
    message.location !== null ||
    hasPost ||
    hasListing ||
    message.call !== null ||
    message.aiCall !== null ||
    message.profileStyleGift !== null ||
    hasExpense ||
    message.tavloAi !== null ||
    hasAttachments ||
    hasPreviews;
  const hasBody = message.body !== null && message.body.trim() !== '';

  return (
    <>
      {message.forwardedFrom && (
        <div className="message-forwarded">
          <Forward aria-hidden="true" />
          <span>
            <strong>{message.forwardedFrom.senderName}</strong> dan yuborilgan
          </span>
        </div>
      )}
      {message.sticker && <StickerCard message={message} />}
      {message.location && <LocationCard message={message} />}
      {hasPost && <PostShareCard message={message} own={own} />}
      {hasListing && <ListingShareCard message={message} />}
      {message.call && <CallMessageCard message={message} own={own} />}
      {message.aiCall && <AiCallMessageCard message={message} />}
      {message.profileStyleGift && <ProfileGiftCard message={message} own={own} />}
      {hasExpense && <ExpenseRecordCard message={message} />}
      {message.tavloAi && <AiActionCard message={message} />}
      {hasAttachments && <MessageAttachments attachments={message.attachments} />}
      {hasPreviews && <LinkPreviewList message={message} />}
      {!drewSomething && !hasBody && message.type !== 'TEXT' && (
        <UnknownMessageCard type={message.type} />
      )}
    </>
  );
}
