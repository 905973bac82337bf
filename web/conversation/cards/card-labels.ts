// The words of the message cards: listing prices and states, and message types.

export const NO_PRICE_TEXT = "Narx ko'rsatilmagan";

const wholeSom = new Intl.NumberFormat('uz-UZ', { maximumFractionDigits: 0 });

/**
 * A listing's price in tiyin as whole som grouped the Uzbek way, "12 346 so'm" (whatever the
 * listing's currency); "Narx ko'rsatilmagan" when it is not a number.
 */
export function formatListingPrice(priceTiyin: string | number | null | undefined): string {
  // Number("") and Number("  ") are 0: an empty price is no price, not a free one.
  if (typeof priceTiyin === 'string' && priceTiyin.trim() === '') return NO_PRICE_TEXT;
  const tiyin = typeof priceTiyin === 'number' ? priceTiyin : Number(priceTiyin);
  if (priceTiyin === null || priceTiyin === undefined || !Number.isFinite(tiyin)) {
    return NO_PRICE_TEXT;
  }
  // Math.round takes halves upward; "|| 0" keeps a small negative amount from reading "-0".
  return `${wholeSom.format(Math.round(tiyin / 100) || 0)} so'm`;
}

const LISTING_STATUS_LABELS: ReadonlyMap<string, string> = new Map([
  ['ACTIVE', 'Sotuvda'],
  ['RESERVED', 'Band'],
  ['SOLD', 'Sotilgan'],
  ['EXPIRED', 'Tugagan'],
  ['REMOVED', 'Olib tashlangan'],
]);

/** A listing's state in words; an unknown state as received. */
export function listingStatusLabel(status: string): string {
  return LISTING_STATUS_LABELS.get(status) ?? status;
}

const MESSAGE_TYPE_LABELS: ReadonlyMap<string, string> = new Map([
  ['FILE', 'Biriktirilgan fayl'],
  ['VOICE', 'Ovozli xabar'],
  ['VIDEO', 'Video xabar'],
  ['IMAGE', 'Rasm'],
  ['STICKER', 'Stiker'],
  ['LOCATION', 'Joylashuv'],
  ['CALL', "Qo'ng'iroq"],
  ['AI_CALL', "AI qo'ng'irog'i"],
]);
export const OTHER_MESSAGE_TYPE_LABEL = 'Ushbu turdagi xabar';

export function messageTypeLabel(type: string): string {
  return MESSAGE_TYPE_LABELS.get(type) ?? OTHER_MESSAGE_TYPE_LABEL;
}
