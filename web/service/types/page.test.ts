// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { describeSchemaFailure } from '../schema/notation';
import { userSummaryJson } from './fixtures.test-support';
import { pageOf } from './page';
import { UserSummarySchema } from './users';

const UserPageSchema = pageOf(UserSummarySchema);

describe('pages', () => {
  it('accept a null cursor with more to come and drop unlisted fields', () => {
    const page = UserPageSchema.parse({
      items: [userSummaryJson()],
      nextCursor: null,
      hasMore: true,
      total: 3,
    });
    expect(page).toEqual({
      items: [{ ...userSummaryJson(), isVerified: false, isSelf: false }],
      nextCursor: null,
      hasMore: true,
    });
  });

  it('refuse the whole page for one bad item and point at it', () => {
    const result = UserPageSchema.safeParse({
      items: [userSummaryJson(), userSummaryJson(), { ...userSummaryJson(), avatarUrl: '/a.png' }],
      nextCursor: 'c2',
      hasMore: true,
    });
    expect(result.success).toBe(false);
    if (!result.success)
      expect(describeSchemaFailure(result.error)).toMatch(/^items\[2\]\.avatarUrl: /);
  });

  it('require the cursor to be present', () => {
    expect(UserPageSchema.safeParse({ items: [], hasMore: false }).success).toBe(false);
  });
});
