import { z } from 'zod';
import {
  anyValue,
  closedObject,
  decimalDigits,
  integer,
  integerInRange,
  nonNegativeInteger,
  nullByDefault,
  openObject,
  timeText,
  url,
} from '../schema/notation';
import { MediaAssetSchema } from './media';

export const BusinessVerticalSchema = z.enum(['FOOD', 'SHOP', 'GENERAL']);
export type BusinessVertical = z.infer<typeof BusinessVerticalSchema>;

/** Longest business name, description and address, in characters. */
export const BUSINESS_PROFILE_LIMITS = {
  name: 120,
  description: 2000,
  address: 300,
} as const;

/** The largest cover image the business settings accept: 15 MiB. */
export const BUSINESS_COVER_MAX_BYTES = 15_728_640;

export const BusinessCategorySchema = openObject({
  id: z.string(),
  slug: z.string(),
  nameUz: z.string(),
  nameRu: z.string().nullable().optional(),
  nameEn: z.string().nullable().optional(),
  icon: z.string().nullable().optional(),
  parentId: z.string().nullable(),
  defaultBookingMode: z.string(),
  vertical: BusinessVerticalSchema.default('GENERAL'),
});
export type BusinessCategory = z.infer<typeof BusinessCategorySchema>;

/** One weekday's opening hours, in minutes after midnight. */
export const DayHoursSchema = closedObject({
  dayOfWeek: integerInRange(0, 6),
  opensAtMinutes: integer.nullable(),
  closesAtMinutes: integer.nullable(),
  isClosed: z.boolean(),
});
export type DayHours = z.infer<typeof DayHoursSchema>;

export const BusinessSchema = openObject({
  id: z.string(),
  name: z.string(),
  slug: z.string(),
  description: z.string().nullable(),
  category: BusinessCategorySchema,
  status: z.string(),
  isVerified: z.boolean(),
  contact: closedObject({
    phone: z.string().nullable(),
    website: z.string().nullable(),
    socialLinks: anyValue,
  }),
  location: nullByDefault(
    closedObject({
      address: z.string().nullable(),
      lat: z.number(),
      lng: z.number(),
      cityId: z.string().nullable(),
      distanceM: z.number().nullable(),
    }),
  ),
  hours: z.array(DayHoursSchema),
  isOpenNow: z.boolean(),
  closedUntil: timeText.nullable(),
  booking: closedObject({
    mode: z.string(),
    slotStepMinutes: integer,
    leadMinutes: integer,
    horizonDays: integer,
    cancellationWindowMinutes: integer,
    autoConfirm: z.boolean(),
    queueCapacity: integer.nullable(),
    noShowFeeTiyin: z.number(),
  }),
  aiCalls: closedObject({ enabled: z.boolean() }),
  rating: z.number().nullable(),
  reviewCount: nonNegativeInteger,
  stats: closedObject({ views: nonNegativeInteger }),
  media: z.array(MediaAssetSchema),
  viewer: closedObject({
    isStaff: z.boolean(),
    staffRole: z.string().nullable(),
    isOwner: z.boolean(),
  }),
  createdAt: timeText,
  updatedAt: timeText,
});
export type Business = z.infer<typeof BusinessSchema>;

/** A bookable service. */
export const BusinessServiceSchema = openObject({
  id: z.string(),
  name: z.string(),
  description: z.string().nullable(),
  durationMin: integer,
  bufferMin: integer,
  price: closedObject({
    type: z.string(),
    tiyin: z.number().nullable(),
    currency: z.string(),
  }),
  order: integer,
  isActive: z.boolean(),
});
export type BusinessService = z.infer<typeof BusinessServiceSchema>;

export const StaffMemberSchema = openObject({
  id: z.string(),
  displayName: z.string(),
  title: z.string().nullable(),
  avatarUrl: z.string().nullable(),
  avatarBlurhash: z.string().nullable().optional(),
  isBookable: z.boolean(),
  isActive: z.boolean(),
  order: integer,
  hasAccount: z.boolean(),
  serviceIds: z.array(z.string()),
});
export type StaffMember = z.infer<typeof StaffMemberSchema>;

export const ManagedBusinessSchema = BusinessSchema.extend({
  services: z.array(BusinessServiceSchema),
  staff: z.array(StaffMemberSchema),
});
export type ManagedBusiness = z.infer<typeof ManagedBusinessSchema>;

export const DeleteResultSchema = closedObject({ deleted: z.boolean() });
export type DeleteResult = z.infer<typeof DeleteResultSchema>;

/** The business profile as the settings form checks it before saving. */
export const BusinessProfileInputSchema = closedObject({
  name: z.string().trim().min(2).max(BUSINESS_PROFILE_LIMITS.name),
  description: z.string().trim().max(BUSINESS_PROFILE_LIMITS.description),
  address: z.string().trim().max(BUSINESS_PROFILE_LIMITS.address),
  phone: decimalDigits(9, 15).nullable(),
  website: url({ schemes: ['http', 'https', 'ftp'] }).nullable(),
  aiCallsEnabled: z.boolean(),
});
export type BusinessProfileInput = z.infer<typeof BusinessProfileInputSchema>;

export const BUSINESS_HOURS_DUPLICATE_DAY = 'Kun takrorlangan';
export const BUSINESS_HOURS_MISSING_TIME = 'Vaqtni kiriting';

const MINUTE_OF_DAY = integerInRange(0, 1439);

export const BusinessHoursInputDaySchema = closedObject({
  dayOfWeek: integerInRange(0, 6),
  opensAtMinutes: MINUTE_OF_DAY.nullable(),
  closesAtMinutes: MINUTE_OF_DAY.nullable(),
  isClosed: z.boolean(),
});
export type BusinessHoursInputDay = z.infer<typeof BusinessHoursInputDaySchema>;

/** The week of opening hours sent to the hours endpoint; the form words messages from the paths. */
export const BusinessHoursInputSchema = z
  .array(BusinessHoursInputDaySchema)
  .min(1)
  .max(7)
  .superRefine((days, ctx) => {
    const seen = new Set<number>();
    days.forEach((day, index) => {
      if (seen.has(day.dayOfWeek)) {
        ctx.addIssue({
          code: 'custom',
          message: BUSINESS_HOURS_DUPLICATE_DAY,
          path: [index, 'dayOfWeek'],
        });
      }
      seen.add(day.dayOfWeek);
      if (day.isClosed) return;
      if (day.opensAtMinutes === null) {
        ctx.addIssue({
          code: 'custom',
          message: BUSINESS_HOURS_MISSING_TIME,
          path: [index, 'opensAtMinutes'],
        });
      }
      if (day.closesAtMinutes === null) {
        ctx.addIssue({
          code: 'custom',
          message: BUSINESS_HOURS_MISSING_TIME,
          path: [index, 'closesAtMinutes'],
        });
      }
    });
  });
export type BusinessHoursInput = z.infer<typeof BusinessHoursInputSchema>;
