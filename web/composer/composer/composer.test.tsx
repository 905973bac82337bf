import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  getConversation,
  getMessageThread,
  listMessages,
  sendMessage,
  sendTyping,
} from '../../service/endpoints';
import { createQueryClient } from '../../service/query-client';
import { sessionStore } from '../../service/session-store';
import { BootstrapSchema } from '../../service/types';
import { bootstrapJson } from '../../service/types/fixtures.test-support';
import { composerStoreFor } from '../drafts/composer-store';
import { Composer, type ComposerProps } from './composer';

vi.mock('../rich-text-editor', async () => {
  const fake = await import('./fake-editor.test-support');
  return { LazyRichTextEditor: fake.FakeRichTextEditor, RichEditorLoading: fake.FakeEditorLoading };
});

vi.mock('../../service/endpoints', async (original) => ({
  ...(await original<typeof import('../../service/endpoints')>()),
  getConversation: vi.fn(),
  getMessageThread: vi.fn(),
  listMessages: vi.fn(),
  sendMessage: vi.fn(),
  sendTyping: vi.fn(),
}));

const VIEWER = 'u1';
const store = composerStoreFor(VIEWER);
let client: QueryClient;
let conversationCount = 0;

beforeEach(() => {
  sessionStore.getState().setSignedIn(BootstrapSchema.parse(bootstrapJson()));
  vi.mocked(getConversation).mockReturnValue(new Promise(() => undefined));
  vi.mocked(sendTyping).mockResolvedValue({ ok: true });
  vi.mocked(sendMessage).mockReturnValue(new Promise(() => undefined));
  vi.mocked(listMessages).mockReturnValue(new Promise(() => undefined));
  vi.mocked(getMessageThread).mockReturnValue(new Promise(() => undefined));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.mocked(sendMessage).mockReset();
  vi.mocked(sendTyping).mockReset();
  vi.mocked(listMessages).mockReset();
  vi.mocked(getMessageThread).mockReset();
  client.clear();
});

/** Each case gets a conversation of its own: the account's store lives as long as the module. */
function nextConversation(): string {
  conversationCount += 1;
  return `c-${String(conversationCount)}`;
}

const editor = () =>
  screen.getByRole<HTMLTextAreaElement>('textbox', { name: 'suhbat uchun xabar' });

/** The composer, once its restore has finished and its first draft write has settled. */
async function showComposer(props: Partial<ComposerProps> = {}) {
  const conversationId = props.conversationId ?? nextConversation();
  const firstWrite = vi.spyOn(store, 'deleteDraft');
  client = createQueryClient();
  const view = render(
    <QueryClientProvider client={client}>
      <Composer conversationId={conversationId} {...props} />
    </QueryClientProvider>,
  );
  // The editor is made anew once the draft is restored.
  await waitFor(() => {
    expect(editor()).toBeEnabled();
  });
  await waitFor(() => {
    expect(firstWrite).toHaveBeenCalled();
  });
  firstWrite.mockRestore();
  return { conversationId, field: editor(), view };
}

describe('Composer: drafts', () => {
  it('writes the draft at least once a second while typing goes on without a pause', async () => {
    const { field } = await showComposer();
    const saves = vi.spyOn(store, 'saveDraft');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    // A key every 100 ms for 2.5 s, then a pause.
    let text = '';
    for (let key = 0; key < 25; key += 1) {
      text += 'a';
      fireEvent.change(field, { target: { value: text } });
      await act(() => vi.advanceTimersByTimeAsync(100));
    }
    await act(() => vi.advanceTimersByTimeAsync(350));
    expect(saves.mock.calls.map(([, draft]) => draft.body.length)).toEqual([10, 20, 25]);
  });
});
