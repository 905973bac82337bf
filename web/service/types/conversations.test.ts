// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { checkRequest, SchemaValidationError } from '../schema/notation';
import { CONVERSATION_SEARCH_MAX_LENGTH, ConversationListQuerySchema } from './conversations';

describe('ConversationListQuery', () => {
  it('trims the search text and keeps the rest', () => {
    expect(
      checkRequest(ConversationListQuerySchema, { filter: 'archived', q: '  Aziz ', limit: 40 }),
    ).toEqual({
      filter: 'archived',
      q: 'Aziz',
      limit: 40,
    });
  });

  it('counts the search length after trimming', () => {
    const q = ` ${'a'.repeat(CONVERSATION_SEARCH_MAX_LENGTH)} `;
    expect(ConversationListQuerySchema.parse({ q }).q).toHaveLength(CONVERSATION_SEARCH_MAX_LENGTH);
  });

  it.each([
    ['a search of 101 characters', { q: 'a'.repeat(101) }, 'q'],
    ['a limit of 0', { limit: 0 }, 'limit'],
    ['a limit of 51', { limit: 51 }, 'limit'],
    ['an unknown filter', { filter: 'pinned' }, 'filter'],
    ['a filter in another case', { filter: 'ALL' }, 'filter'],
  ])('refuses %s before sending, naming the field', (_, query, field) => {
    expect(() => checkRequest(ConversationListQuerySchema, query)).toThrow(SchemaValidationError);
    const result = ConversationListQuerySchema.safeParse(query);
    expect(result.error?.issues.map((issue) => issue.path.join('.'))).toEqual([field]);
  });
});
