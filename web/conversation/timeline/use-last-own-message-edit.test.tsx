import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../../service/query-keys';
import { MessageSchema, type Message } from '../../service/types';
import { messageJson } from '../../service/types/fixtures.test-support';
import { editLastOwnMessage } from '../../kit/workspace-actions';
import type { MessagePages } from './messages-query';
import { useLastOwnMessageEdit } from './use-last-own-message-edit';

const VIEWER = 'u-aziz';

function message(id: string, own: boolean): Message {
  return MessageSchema.parse({
    ...messageJson(),
    id,
    viewer: { isAuthor: own, canDelete: own },
  });
}

interface Setting {
  /** The loaded messages, oldest first. */
  readonly loaded: readonly Message[];
  /** The rows the timeline has drawn with their edit buttons. */
  readonly drawn: readonly string[];
}

/** The timeline of c1 with its rows, answering the action; the clicks on each row's edit button. */
function renderTimeline({ loaded, drawn }: Setting): { clicked: string[]; unmount: () => void } {
  const client = new QueryClient();
  const pages: MessagePages = {
    pages: [{ items: [...loaded], hasMore: false, nextBeforeSeq: null, latestSeq: '42' }],
    pageParams: [null],
  };
  client.setQueryData(queryKeys.messages.of('c1'), pages);
  const region = document.createElement('div');
  const clicked: string[] = [];
  for (const id of drawn) {
    const row = document.createElement('div');
    row.dataset.messageId = id;
    const edit = document.createElement('button');
    edit.setAttribute('data-edit-trigger', '');
    edit.addEventListener('click', () => clicked.push(id));
    row.append(edit);
    region.append(row);
  }
  document.body.append(region);
  const wrapper = ({ children }: { readonly children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  const { unmount } = renderHook(
    () => {
      useLastOwnMessageEdit('c1', VIEWER, { current: region });
    },
    { wrapper },
  );
  return { clicked, unmount };
}

afterEach(() => {
  cleanup();
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

describe("the timeline's answer to editing the last own message", () => {
  it.each<[string, Setting, string, string[]]>([
    [
      'opens the newest own row',
      {
        loaded: [message('m1', true), message('m2', true), message('m3', false)],
        drawn: ['m1', 'm2', 'm3'],
      },
      'c1',
      ['m2'],
    ],
    [
      'leaves another conversation alone',
      { loaded: [message('m1', true)], drawn: ['m1'] },
      'c2',
      [],
    ],
    [
      'does nothing with no own message',
      { loaded: [message('m1', false)], drawn: ['m1'] },
      'c1',
      [],
    ],
    [
      'does nothing while that row is not drawn',
      { loaded: [message('m1', true), message('m2', true)], drawn: ['m1'] },
      'c1',
      [],
    ],
  ])('%s', (_case, setting, conversationId, expected) => {
    const { clicked } = renderTimeline(setting);
    expect(editLastOwnMessage(conversationId)).toBe(expected.length > 0);
    expect(clicked).toEqual(expected);
  });

  it('stops answering once the timeline is gone', () => {
    const { clicked, unmount } = renderTimeline({ loaded: [message('m1', true)], drawn: ['m1'] });
    unmount();
    expect(editLastOwnMessage('c1')).toBe(false);
    expect(clicked).toEqual([]);
  });
});
