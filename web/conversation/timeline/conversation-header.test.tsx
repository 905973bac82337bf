import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { format } from 'date-fns';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { conversation } from '../../service/cache-sync/fixtures.test-support';
import {
  envelope,
  installFakeService,
  json,
  type FakeReply,
} from '../../service/fake-service.test-support';
import { queryKeys } from '../../service/query-keys';
import { UserSummarySchema, type Conversation } from '../../service/types';
import { userSummaryJson } from '../../service/types/fixtures.test-support';
import { ConversationHeader } from './conversation-header';

const LAST_ACTIVE = '2025-03-08T07:45:00Z';
const ACTIONS = [
  "Audio qo'ng'iroq",
  "Video qo'ng'iroq",
  "Guruh audio qo'ng'irog'i",
  "Guruh video qo'ng'irog'i",
] as const;

const dilnoza = UserSummarySchema.parse({
  ...userSummaryJson(),
  id: 'u-dilnoza',
  displayName: 'Dilnoza Yusupova',
});

function ofType(type: Conversation['type']): Conversation {
  const base = conversation();
  return {
    ...base,
    type,
    title: type === 'DM' ? null : base.title,
    counterpart: type === 'DM' ? dilnoza : null,
  };
}

function groupCall(activeCount: number) {
  return {
    call: {
      id: 'gc-1',
      conversationId: 'c1',
      kind: 'AUDIO',
      status: 'ACTIVE',
      startedBy: userSummaryJson(),
      startedAt: '2025-03-08T07:00:00Z',
      endedAt: null,
      activeCount,
      participants: [],
    },
  };
}

interface Answers {
  readonly presence?: FakeReply;
  readonly call?: FakeReply;
}

/** The header over a cache that already holds the conversation, with the service's answers. */
function renderHeader(shown: Conversation, answers: Answers = {}) {
  const service = installFakeService((request) => {
    if (request.path.startsWith('/chat/presence')) return answers.presence ?? envelope([]);
    if (request.path.startsWith('/calls/group/')) return answers.call ?? envelope({ call: null });
    return json(404, { message: 'Topilmadi', code: 'NOT_FOUND' });
  });
  const client = new QueryClient({
    defaultOptions: { queries: { retry: false, staleTime: Infinity } },
  });
  client.setQueryData(queryKeys.conversation.detail(shown.id), shown);
  render(
    <QueryClientProvider client={client}>
      <ConversationHeader
        conversationId={shown.id}
        onSearch={() => undefined}
        onInfo={() => undefined}
      />
    </QueryClientProvider>,
  );
  return service;
}

const subtitle = () => document.querySelector('.conversation-header-subtitle')?.textContent;
const shownActions = () =>
  ACTIONS.filter((name) => screen.queryByRole('button', { name }) !== null);

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

// Generous: the first header of a run mounts slowly on a loaded machine.
describe('ConversationHeader subtitle of a direct conversation', { timeout: 30_000 }, () => {
  it.each([
    [
      'online',
      envelope([{ userId: 'u-dilnoza', isOnline: true, lastActiveAt: null }]),
      'Hozir onlayn',
    ],
    [
      'last active',
      envelope([{ userId: 'u-dilnoza', isOnline: false, lastActiveAt: LAST_ACTIVE }]),
      `Oxirgi faollik ${format(new Date(LAST_ACTIVE), 'dd.MM HH:mm')}`,
    ],
    [
      'hidden',
      envelope([{ userId: 'u-dilnoza', isOnline: false, lastActiveAt: null }]),
      'Holat yashirilgan',
    ],
    [
      'no answer yet (failed)',
      json(500, { message: 'Xato', code: 'INTERNAL' }),
      'Holat yashirilgan',
    ],
  ])('%s', async (_, presence, expected) => {
    const service = renderHeader(ofType('DM'), { presence });
    await waitFor(() => {
      expect(service.requests.some((request) => request.path.startsWith('/chat/presence'))).toBe(
        true,
      );
    });
    await waitFor(() => {
      expect(subtitle()).toBe(expected);
    });
  });
});

describe('ConversationHeader call actions by conversation type', { timeout: 30_000 }, () => {
  it.each([
    ['DM', undefined, ["Audio qo'ng'iroq", "Video qo'ng'iroq"], null],
    ['GROUP', undefined, ["Guruh audio qo'ng'irog'i", "Guruh video qo'ng'irog'i"], null],
    ['GROUP', envelope(groupCall(2)), [], "Qo'ng'iroqqa qo'shilish · 2"],
    ['CHANNEL', undefined, [], null],
    ['SAVED', undefined, [], null],
  ] as const)('a %s (call answer %#)', async (type, call, actions, join) => {
    const service = renderHeader(ofType(type), { call });
    if (type === 'GROUP') {
      await waitFor(() => {
        expect(service.requests.map((request) => request.path)).toContain(
          '/calls/group/conversations/c1',
        );
      });
    }
    await waitFor(() => {
      expect(document.querySelector('.group-call-join-button')?.textContent ?? null).toBe(join);
    });
    expect(shownActions()).toEqual(actions);
    // Presence is asked for a DM only, the group call for a group only.
    const paths = service.requests.map((request) => request.path);
    expect(paths.some((path) => path.startsWith('/chat/presence'))).toBe(type === 'DM');
    expect(paths.some((path) => path.startsWith('/calls/group/'))).toBe(type === 'GROUP');
  });

  it('shows the member preview of a group with its Uzbek-grouped total', () => {
    renderHeader({ ...ofType('GROUP'), memberCount: 1234 });
    const preview = document.querySelector('button.conversation-members-preview');
    expect(preview?.textContent).toBe('1\u00a0234 ishtirokchi');
    expect(preview).toHaveAttribute('title', '1\u00a0234 ishtirokchi');
  });
});
