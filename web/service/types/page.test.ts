// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { describeSchemaFailure } from '../schema/notation';
import { userSummaryJson } from './fixtures.test-support';
import { browsablePageOf, pageOf } from './page';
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

  it('of a catalogue leave out a bad item and keep the others in order', () => {
    const page = browsablePageOf(UserSummarySchema).parse({
      items: [
        { ...userSummaryJson(), id: 'u-1' },
        { ...userSummaryJson(), avatarUrl: '/a.png' },
        { ...userSummaryJson(), id: 'u-3' },
      ],
      nextCursor: 'c2',
      hasMore: true,
    });
    expect(page.items.map((user) => user.id)).toEqual(['u-1', 'u-3']);
    expect(page).toMatchObject({ nextCursor: 'c2', hasMore: true });
  });
});
