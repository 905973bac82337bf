// The account settings of the stand-in: each user's preferences and the businesses and channels
// shown on a profile. The routes that read and change them (and the world's users, so the
// bootstrap agrees afterwards) are in settings-routes.ts.

import type { Reply } from './reply';

export const PROFILE_LINK_LIMIT = 3;
export const USERNAME = /^[a-z][a-z0-9._]{5,29}$/;
export const DISPLAY_NAME_MAX_LENGTH = 60;
export const BIO_MAX_LENGTH = 280;
export const DISTANCE_PRECISIONS = ['EXACT', 'APPROX_1KM', 'APPROX_5KM', 'APPROX_10KM', 'SEALED'];
export const VISIBILITIES = ['PUBLIC', 'PRIVATE'];
export const LOCALES = ['UZ', 'RU', 'EN'];

type LinkKind = 'BUSINESS' | 'CHANNEL';

export interface LinkRecord {
  readonly id: string;
  readonly kind: LinkKind;
  readonly targetId: string;
}

export type Preferences = Record<string, boolean | string>;

interface AccountRecord {
  distancePrecision: string;
  avatarMediaId: string | null;
  links: LinkRecord[];
  preferences: Preferences;
}

const ACTIVITY_KINDS = [
  'message',
  'mention',
  'follow',
  'post_like',
  'post_comment',
  'comment_reply',
  'listing_interest',
  'listing_sold',
  'business_claim',
];

function defaultPreferences(): Preferences {
  return {
    pushEnabled: true,
    silentHoursEnabled: false,
    silentHoursStart: '22:00',
    silentHoursEnd: '07:00',
    ...Object.fromEntries(ACTIVITY_KINDS.map((kind) => [kind, true])),
  };
}

export function fail(status: number, message: string, code: string, fields?: string[]): Reply {
  return { status, body: { message, code, ...(fields ? { rawErrors: fields } : {}) } };
}

export function ok(data: unknown): Reply {
  return { status: 200, body: { data } };
}

export function record(value: unknown): Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
}

/** What the settings keep beside the users of the world, per user. */
export class AccountBook {
  private readonly accounts = new Map<string, AccountRecord>();
  private nextId = 1;

  constructor(viewerId: string) {
    this.accounts.set(viewerId, {
      distancePrecision: 'APPROX_1KM',
      avatarMediaId: null,
      links: [
        { id: 'pl-1', kind: 'BUSINESS', targetId: 'b-lavash' },
        { id: 'pl-2', kind: 'CHANNEL', targetId: 'c-yangiliklar' },
      ],
      preferences: defaultPreferences(),
    });
  }

  of(userId: string): AccountRecord {
    let account = this.accounts.get(userId);
    if (account === undefined) {
      account = {
        distancePrecision: 'APPROX_5KM',
        avatarMediaId: null,
        links: [],
        preferences: defaultPreferences(),
      };
      this.accounts.set(userId, account);
    }
    return account;
  }

  newLinkId(): string {
    return `pl-new-${this.nextId++}`;
  }
}
