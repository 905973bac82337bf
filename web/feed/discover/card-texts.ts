// The words on the discover cards, kept apart from the markup so they can be checked as a table.
import type { Business, MarketListing, RentalListing } from '../../service/types';
import { formatPrice } from '../../kit';

export const OPEN_TEXT = 'Ochiq';
export const CLOSED_TEXT = 'Yopiq';
export const NEW_CONDITION_TEXT = 'Yangi';
export const USED_CONDITION_TEXT = 'Ishlatilgan';
export const UNRATED_TEXT = 'Yangi';
export const NO_ADDRESS_TEXT = "Manzilni bog'lanib aniqlang";
export const VERIFIED_TEXT = 'Tasdiqlangan';

/** A rating with one decimal in the Uzbek way ("4,3"), or the unrated word. */
export function ratingText(rating: number | null | undefined): string {
  return rating === null || rating === undefined || !Number.isFinite(rating)
    ? UNRATED_TEXT
    : // Browsers differ in how much of the Uzbek locale they carry; the comma is written here.
      rating.toFixed(1).replace('.', ',');
}

interface Pictured {
  readonly media: readonly { readonly thumbUrl: string | null; readonly url: string | null }[];
}

/** The first media item's thumbnail, else its full picture, else nothing. */
export function coverUrl({ media }: Pictured): string | null {
  const first = media[0];
  return first?.thumbUrl || first?.url || null;
}

export function businessBadge(business: Pick<Business, 'isOpenNow'>): string {
  return business.isOpenNow ? OPEN_TEXT : CLOSED_TEXT;
}

export function businessAddress(business: Pick<Business, 'location'>): string {
  const address = business.location?.address?.trim();
  return address ? address : NO_ADDRESS_TEXT;
}

export function marketBadge(listing: Pick<MarketListing, 'condition'>): string {
  return listing.condition === 'NEW' ? NEW_CONDITION_TEXT : USED_CONDITION_TEXT;
}

export function marketPrice(listing: Pick<MarketListing, 'price'>): string {
  return formatPrice(listing.price?.tiyin, listing.price?.currency);
}

/**
 * "1 200 000 so'm / month": the unit in lower case, whatever case the service sends. Without an
 * amount only the negotiable text: a unit says nothing then.
 */
export function rentalPrice(listing: Pick<RentalListing, 'price'>): string {
  const price = listing.price;
  if (price === null || price.tiyin === null) return formatPrice(null);
  return `${formatPrice(price.tiyin, price.currency)} / ${price.unit.toLowerCase()}`;
}
