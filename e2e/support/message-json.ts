import { messageJson as serviceMessageJson } from '../../web/service/types/fixtures.test-support';

// A message of "Oila" as the service sends it, for a scripted answer: a plain text with no
// sender, reactions or media, and `fields` over it.
export function messageJson(id: string, fields: Record<string, unknown>): Record<string, unknown> {
  return {
    ...serviceMessageJson(),
    id,
    conversationId: 'c-oila',
    seq: '1',
    body: null,
    sender: null,
    viewer: { isAuthor: false, canDelete: false },
    createdAt: '2025-01-15T10:00:00Z',
    ...fields,
  };
}
