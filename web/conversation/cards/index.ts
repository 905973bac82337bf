// The cards a message draws besides its text (the public module of cards).
export { MessageCards, type MessageCardsProps } from './message-cards';
export { AiCallMessageCard, CallMessageCard, callCardTitle } from './call-cards';
export {
  AiActionCard,
  ExpenseRecordCard,
  ListingShareCard,
  LocationCard,
  MissingContentCard,
  PostShareCard,
  ProfileGiftCard,
  StickerCard,
  UnknownMessageCard,
} from './content-cards';
export { LinkPreviewList } from './link-preview-list';
export { formatListingPrice, listingStatusLabel, messageTypeLabel } from './card-labels';
