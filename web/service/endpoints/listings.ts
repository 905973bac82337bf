// Marketplace and rental listings of the discover page.

import { apiRequest } from '../http';
import {
  browsablePageOf,
  MarketListingSchema,
  RentalListingSchema,
  type MarketListing,
  type Page,
  type RentalListing,
} from '../types';

export const LISTING_PAGE_SIZE = 30;

export interface ListingSearch {
  readonly q?: string | null;
  readonly cursor?: string | null;
}

function listingQuery(search: ListingSearch) {
  return { q: search.q, cursor: search.cursor, sort: 'recommended', limit: LISTING_PAGE_SIZE };
}

export async function listMarketplaceListings(
  search: ListingSearch = {},
): Promise<Page<MarketListing>> {
  return apiRequest('/marketplace/listings', {
    query: listingQuery(search),
    schema: browsablePageOf(MarketListingSchema),
  });
}

export async function listRentalListings(search: ListingSearch = {}): Promise<Page<RentalListing>> {
  return apiRequest('/rental/listings', {
    query: listingQuery(search),
    schema: browsablePageOf(RentalListingSchema),
  });
}
