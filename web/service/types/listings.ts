import { z } from 'zod';
import { closedObject, integer, nullByDefault, openObject, timeText } from '../schema/notation';
import { MediaAssetSchema } from './media';
import { AuthorSummarySchema } from './users';

const listingCategory = openObject({ id: z.string(), nameUz: z.string() });

export const MarketListingSchema = openObject({
  id: z.string(),
  title: z.string(),
  description: z.string().nullable(),
  condition: z.string(),
  status: z.string(),
  // A listing may come without a price (the card then reads "Narx kelishiladi").
  price: nullByDefault(
    closedObject({
      tiyin: nullByDefault(z.number()),
      previousTiyin: nullByDefault(z.number()),
      currency: z.string(),
      isNegotiable: z.boolean(),
    }),
  ),
  category: listingCategory,
  seller: AuthorSummarySchema,
  media: z.array(MediaAssetSchema),
  stock: openObject({ available: integer, total: integer }),
  stats: openObject({ views: integer, saves: integer }),
  viewer: closedObject({ isSaved: z.boolean(), isSeller: z.boolean() }),
  publishedAt: timeText.nullable(),
});
export type MarketListing = z.infer<typeof MarketListingSchema>;

export const RentalListingSchema = openObject({
  id: z.string(),
  title: z.string(),
  description: z.string().nullable(),
  family: z.string(),
  status: z.string(),
  price: nullByDefault(
    openObject({ unit: z.string(), tiyin: nullByDefault(z.number()), currency: z.string() }),
  ),
  category: listingCategory,
  owner: AuthorSummarySchema,
  media: z.array(MediaAssetSchema),
  stats: openObject({ rating: z.number().nullable(), reviewCount: integer }),
  viewer: closedObject({ isSaved: z.boolean(), isOwner: z.boolean() }),
  publishedAt: timeText.nullable(),
});
export type RentalListing = z.infer<typeof RentalListingSchema>;
