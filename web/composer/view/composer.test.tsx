import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import {
  act,
  cleanup,
  fireEvent,
  render,
  renderHook,
  screen,
  waitFor,
} from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  deleteMedia,
  getConversation,
  getMessageThread,
  listMessages,
  sendMessage,
  sendTyping,
} from '../../service/endpoints';
import { createQueryClient } from '../../service/query-client';
import { queryKeys } from '../../service/query-keys';
import { dispatchRealtime } from '../../service/realtime/event-bus';
import { sessionStore } from '../../service/session-store';
import { BootstrapSchema } from '../../service/types';
import { bootstrapJson } from '../../service/types/fixtures.test-support';
import { ApiError, networkUnavailable } from '../../service/api-error';
import type { MediaAsset, Message, MessagePage, MessageThreadPage } from '../../service/types';
import { messageJson } from '../../service/types/fixtures.test-support';
import { MediaAssetSchema, MessageSchema } from '../../service/types';
import type { OutboxItem } from '../drafts/composer-records';
import { subscribeTyping, useTypingUsers } from '../../conversation';
import { handleWorkspaceAction } from '../../kit/workspace-actions';
import { setComposerExpanded } from '../../kit/workspace-store';
import { composerStoreFor } from '../drafts/composer-store';
import { Composer, type ComposerProps } from './composer';

vi.mock('../rich-text-editor', async () => {
  const fake = await import('./fake-editor.test-support');
  return { LazyRichTextEditor: fake.FakeRichTextEditor, RichEditorLoading: fake.FakeEditorLoading };
});

vi.mock('../../service/endpoints', async (original) => ({
  ...(await original<typeof import('../../service/endpoints')>()),
  deleteMedia: vi.fn(),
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
  vi.mocked(deleteMedia).mockReset();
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
  const firstWrites = [vi.spyOn(store, 'deleteDraft'), vi.spyOn(store, 'saveDraft')];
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
    expect(firstWrites.some((write) => write.mock.calls.length > 0)).toBe(true);
  });
  for (const write of firstWrites) write.mockRestore();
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

function message(id: string, clientNonce: string | null = null): Message {
  return MessageSchema.parse({ ...messageJson(), id, clientNonce });
}

function messagePage(items: Message[], latestSeq: string | null, hasMore = false): MessagePage {
  return { items, hasMore, nextBeforeSeq: null, latestSeq };
}

function outboxItem(conversationId: string, change: Partial<OutboxItem> = {}): OutboxItem {
  return {
    clientNonce: '0f8fad5b-d9cb-469f-a165-70867728950e',
    conversationId,
    scopeKey: conversationId,
    threadRootId: null,
    body: 'Yuborilmagan xabar',
    format: null,
    replyToId: null,
    createdAt: '2026-12-15T07:00:00.000Z',
    media: [],
    ...change,
  };
}

const button = (name: string) => screen.getByRole('button', { name });
const sentNonces = () =>
  vi.mocked(sendMessage).mock.calls.map(([, outgoing]) => outgoing.clientNonce);

/** The composer of a scope that a killed program left with an unsent message. */
async function showRestored(item: OutboxItem, props: Partial<ComposerProps> = {}) {
  await store.saveDraft(item.scopeKey ?? item.conversationId, {
    body: item.body,
    format: null,
    replyToId: null,
    updatedAt: item.createdAt,
    media: [],
  });
  await store.saveOutboxItem(item);
  client = createQueryClient();
  render(
    <QueryClientProvider client={client}>
      <Composer conversationId={item.conversationId} {...props} />
    </QueryClientProvider>,
  );
  await screen.findByText('Yuborilmagan xabar tiklandi');
}

async function takeBack() {
  fireEvent.click(button('Tahrirlash'));
  await waitFor(() => {
    expect(editor()).toBeEnabled();
  });
}

describe('Composer: "Tahrirlash" on an unsent message', () => {
  it.each([
    ['the look-up finds it not landed', () => Promise.resolve(messagePage([message('m-9')], '9'))],
    ['the look-up cannot be made (offline)', () => Promise.reject(networkUnavailable())],
  ])('takes the text back when %s; sent as it was, it keeps its nonce', async (_case, lookUp) => {
    const item = outboxItem(nextConversation());
    vi.mocked(listMessages).mockImplementation(lookUp);
    await showRestored(item);
    await takeBack();
    expect(editor()).toHaveValue('Yuborilmagan xabar');
    expect(screen.queryByRole('alert')).toBeNull();

    vi.mocked(sendMessage).mockResolvedValue(message('m-10', item.clientNonce));
    fireEvent.keyDown(editor(), { key: 'Enter', ctrlKey: true });
    await waitFor(() => {
      expect(sentNonces()).toEqual([item.clientNonce]);
    });
  });

  it('gives a message taken back and then corrected a new nonce', async () => {
    const item = outboxItem(nextConversation());
    vi.mocked(listMessages).mockRejectedValue(networkUnavailable());
    await showRestored(item);
    await takeBack();
    vi.mocked(sendMessage).mockResolvedValue(message('m-10'));
    fireEvent.change(editor(), { target: { value: 'Yuborilmagan xabar, tuzatilgan' } });
    fireEvent.keyDown(editor(), { key: 'Enter', ctrlKey: true });
    // The send has run its course (the editor emptied): a second send would be in by now.
    await waitFor(() => {
      expect(editor()).toHaveValue('');
    });
    expect(sentNonces()).toHaveLength(1);
    expect(sentNonces()[0]).not.toBe(item.clientNonce);
  });

  it('gives a message taken back and emptied away a new nonce', async () => {
    const item = outboxItem(nextConversation());
    vi.mocked(listMessages).mockResolvedValue(messagePage([], null));
    await showRestored(item);
    await takeBack();
    vi.mocked(sendMessage).mockResolvedValue(message('m-11'));
    fireEvent.change(editor(), { target: { value: '' } });
    fireEvent.change(editor(), { target: { value: 'Boshqa xabar' } });
    fireEvent.keyDown(editor(), { key: 'Enter', ctrlKey: true });
    await waitFor(() => {
      expect(sentNonces().length).toBeGreaterThanOrEqual(1);
    });
    // The send has run its course (the editor emptied): a second send would be in by now.
    await waitFor(() => {
      expect(editor()).toHaveValue('');
    });
    expect(sentNonces()).toHaveLength(1);
    expect(sentNonces()[0]).not.toBe(item.clientNonce);
  });

  it('gives a message the service refused a new nonce, without a look-up', async () => {
    await showComposer();
    vi.mocked(sendMessage).mockRejectedValueOnce(new ApiError("Xabar noto'g'ri", 422));
    fireEvent.change(editor(), { target: { value: 'Rad etilgan' } });
    fireEvent.keyDown(editor(), { key: 'Enter', ctrlKey: true });
    await screen.findByText('Xabar yuborilmadi');
    await takeBack();
    expect(editor()).toHaveValue('Rad etilgan');
    vi.mocked(sendMessage).mockResolvedValueOnce(message('m-11'));
    fireEvent.keyDown(editor(), { key: 'Enter', ctrlKey: true });
    await waitFor(() => {
      expect(sentNonces()).toHaveLength(2);
    });
    const [refused, again] = sentNonces();
    expect(again).not.toBe(refused);
    expect(listMessages).not.toHaveBeenCalled();
  });

  it('keeps the nonce with the draft, so a restart before the send keeps it too', async () => {
    const item = outboxItem(nextConversation());
    vi.mocked(listMessages).mockRejectedValue(networkUnavailable());
    await showRestored(item);
    await takeBack();
    expect(await store.loadDraft(item.conversationId)).toMatchObject({
      body: 'Yuborilmagan xabar',
      clientNonce: item.clientNonce,
    });
  });

  it("finds a thread reply that landed on the thread's last page and sends nothing", async () => {
    const conversationId = nextConversation();
    const item = outboxItem(conversationId, {
      scopeKey: `${conversationId}:thread:m-root`,
      threadRootId: 'm-root',
    });
    const replies = Array.from({ length: 50 }, (_, index) => message(`r-${String(index)}`));
    vi.mocked(getMessageThread).mockImplementation((_root, after) =>
      Promise.resolve<MessageThreadPage>({
        ...(after == null
          ? messagePage(replies, '50', true)
          : messagePage([message('r-50'), message('r-51', item.clientNonce)], '52')),
        root: message('m-root'),
      }),
    );
    await showRestored(item, { threadRootId: 'm-root' });
    fireEvent.click(button('Tahrirlash'));
    await waitFor(() => {
      expect(screen.queryByText('Yuborilmagan xabar tiklandi')).toBeNull();
    });
    await waitFor(() => {
      expect(editor()).toBeEnabled();
    });
    expect(editor()).toHaveValue('');
    expect(vi.mocked(getMessageThread).mock.calls.map(([, after]) => after ?? null)).toEqual([
      null,
      '50',
    ]);
    expect(await store.loadOutboxItem(item.scopeKey ?? '')).toBeNull();
    expect(sendMessage).not.toHaveBeenCalled();
  });
});

function photo(id: string): MediaAsset {
  return MediaAssetSchema.parse({
    id,
    kind: 'IMAGE',
    url: `https://media.example/${id}.png`,
    thumbUrl: null,
    mimeType: 'image/png',
    width: 1,
    height: 1,
    durationMs: null,
  });
}

describe('Composer: removing an attached photo', () => {
  const [first, second] = [photo('media-1'), photo('media-2')];

  /** Removes the first photo and waits until the removal is over (the other one stays). */
  async function removeFirst(conversationId: string) {
    const [remove] = screen.getAllByRole('button', { name: 'Faylni olib tashlash' });
    if (remove === undefined) throw new Error('no photo is attached');
    fireEvent.click(remove);
    await waitFor(() => {
      expect(screen.getAllByRole('button', { name: 'Faylni olib tashlash' })).toHaveLength(1);
    });
    await waitFor(() => {
      expect(screen.getByRole('button', { name: 'Faylni olib tashlash' })).toBeEnabled();
    });
    expect((await store.loadDraft(conversationId))?.media).toEqual([second]);
  }

  /** A message with both photos, sent without an answer and taken back by "Tahrirlash". */
  async function takenBack(): Promise<string> {
    const item = outboxItem(nextConversation(), { media: [first, second] });
    vi.mocked(listMessages).mockRejectedValue(networkUnavailable());
    await showRestored(item);
    await takeBack();
    return item.conversationId;
  }

  it.each<[string, 'deleted' | 'let go', () => Promise<string>]>([
    [
      'uploaded into the draft',
      'deleted',
      async () => {
        const conversationId = nextConversation();
        await store.saveDraft(conversationId, {
          body: 'Rasmlar',
          format: null,
          replyToId: null,
          updatedAt: '2026-12-15T07:00:00.000Z',
          media: [first, second],
        });
        await showComposer({ conversationId });
        return conversationId;
      },
    ],
    ['taken back from a message that may have landed', 'let go', takenBack],
    [
      'taken back, its text then changed',
      'let go',
      async () => {
        const conversationId = await takenBack();
        fireEvent.change(editor(), { target: { value: 'Boshqa matn' } });
        return conversationId;
      },
    ],
    [
      'taken back, its text changed, in a composer opened again',
      'let go',
      async () => {
        const conversationId = await takenBack();
        fireEvent.change(editor(), { target: { value: 'Boshqa matn' } });
        // The changed text is a new message: its draft no longer carries the nonce.
        await waitFor(async () => {
          expect(await store.loadDraft(conversationId)).toMatchObject({ body: 'Boshqa matn' });
        });
        cleanup();
        await showComposer({ conversationId });
        expect(editor()).toHaveValue('Boshqa matn');
        return conversationId;
      },
    ],
  ])('a photo %s is %s at the service', async (_case, expected, arrange) => {
    vi.mocked(deleteMedia).mockResolvedValue({ deleted: true });
    const conversationId = await arrange();
    await removeFirst(conversationId);
    expect(vi.mocked(deleteMedia).mock.calls).toEqual(expected === 'deleted' ? [[first.id]] : []);
  });
});

describe('Composer: a thread reply from the thread pane', () => {
  it('posts with the root, refreshes the thread, shows no typing and still reports it', async () => {
    const stopTyping = subscribeTyping(VIEWER);
    const conversationId = nextConversation();
    await showComposer({ conversationId, threadRootId: 'm-root' });
    const refreshed = vi.spyOn(client, 'invalidateQueries');
    dispatchRealtime('typing', {
      conversationId,
      userId: 'u-dilnoza',
      displayName: 'Dilnoza',
      expiresInMs: 4000,
    });

    fireEvent.change(editor(), { target: { value: 'Tarmoqdagi javob' } });
    expect(sendTyping).toHaveBeenCalledWith(conversationId);
    // Dilnoza types in the conversation; only its main composer would say so.
    expect(renderHook(() => useTypingUsers(conversationId)).result.current).toEqual(['Dilnoza']);
    expect(document.querySelector('.typing-indicator')).toBeNull();

    vi.mocked(sendMessage).mockResolvedValue(message('m-reply'));
    fireEvent.keyDown(editor(), { key: 'Enter', ctrlKey: true });
    await waitFor(() => {
      expect(editor()).toHaveValue('');
    });
    expect(vi.mocked(sendMessage).mock.calls[0]).toEqual([
      conversationId,
      expect.objectContaining({ body: 'Tarmoqdagi javob', threadRootId: 'm-root' }),
    ]);
    const keys = refreshed.mock.calls.map(([filters]) => filters?.queryKey);
    expect(keys).toEqual(
      expect.arrayContaining([
        queryKeys.thread.of('m-root'),
        queryKeys.messages.of(conversationId),
        queryKeys.conversations.all,
      ]),
    );
    stopTyping();
  });

  it.each([
    ['the main composer asks the timeline to edit the last own message', null, 1],
    ['a thread composer leaves it', 'm-root', 0],
  ])('on Arrow-Up in the empty editor, %s', async (_case, threadRootId, asks) => {
    const conversationId = nextConversation();
    const edit = vi.fn((requested: string) => requested === conversationId);
    const stopHandling = handleWorkspaceAction('editLastOwnMessage', edit);
    await showComposer({ conversationId, threadRootId });
    const keyKept = fireEvent.keyDown(editor(), { key: 'ArrowUp' });
    expect(edit.mock.calls).toEqual(Array.from({ length: asks }, () => [conversationId]));
    // An opened edit takes the key; otherwise the editor keeps it.
    expect(keyKept).toBe(asks === 0);
    stopHandling();
  });
});

describe('Composer: a message over a limit', () => {
  afterEach(() => {
    setComposerExpanded(true);
  });

  const politeRegion = () => {
    const region = document.querySelector('.composer-tools [aria-live="polite"]');
    if (region === null) throw new Error('no polite region');
    return region;
  };

  it('says why Send is refused with the toolbar closed, and announces it once it changes', async () => {
    await showComposer();
    fireEvent.click(screen.getByRole('button', { name: 'Formatlashni yopish' }));
    expect(screen.getByRole('button', { name: 'Xabarni formatlash' })).toHaveAttribute(
      'aria-pressed',
      'false',
    );
    fireEvent.change(editor(), { target: { value: 'a'.repeat(4000) } });
    // Near the limit the closed toolbar keeps quiet; only a refusal needs its reason.
    expect(screen.queryByText('4000/4096')).toBeNull();
    expect(politeRegion()).toHaveTextContent('');

    fireEvent.change(editor(), { target: { value: 'a'.repeat(4097) } });
    const send = screen.getByRole('button', { name: 'Yuborish' });
    expect(send).toBeDisabled();
    // In words, not only in numbers: shown, said, and named by the refused button itself.
    expect(document.querySelector('.composer-hint')?.textContent).toBe(
      'Xabar juda uzun: 4097/4096',
    );
    expect(politeRegion().textContent).toBe('Xabar juda uzun: 4097/4096');
    expect(send).toHaveAccessibleDescription('Xabar juda uzun: 4097/4096');

    // Typing on past the limit changes the count shown, not what is said again.
    fireEvent.change(editor(), { target: { value: 'a'.repeat(4098) } });
    expect(document.querySelector('.composer-hint')?.textContent).toBe(
      'Xabar juda uzun: 4098/4096',
    );
    expect(politeRegion().textContent).toBe('Xabar juda uzun: 4097/4096');
    expect(send).toHaveAccessibleDescription('Xabar juda uzun: 4098/4096');

    fireEvent.change(editor(), { target: { value: 'a'.repeat(4096) } });
    expect(document.querySelector('.composer-hint')).toBeNull();
    expect(politeRegion()).toHaveTextContent('');
    expect(screen.getByRole('button', { name: 'Yuborish' })).toBeEnabled();
    expect(send).not.toHaveAttribute('aria-describedby');
  });
});

describe('Composer: restore, storage and outbox', () => {
  it('restores the draft with its saved reply', async () => {
    const conversationId = nextConversation();
    await store.saveDraft(conversationId, {
      body: 'Saqlangan matn',
      format: null,
      replyToId: 'm-7',
      updatedAt: '2026-12-15T07:00:00.000Z',
      media: [],
    });
    await showComposer({ conversationId });
    expect(editor()).toHaveValue('Saqlangan matn');
    expect(screen.getByText('Saqlangan javob')).toBeInTheDocument();
    expect(screen.getByText('Asl xabarga javob yuboriladi')).toBeInTheDocument();
  });

  it('says when the draft could not be restored', async () => {
    const conversationId = nextConversation();
    vi.spyOn(store, 'loadDraft').mockRejectedValueOnce(new Error('disk'));
    client = createQueryClient();
    render(
      <QueryClientProvider client={client}>
        <Composer conversationId={conversationId} />
      </QueryClientProvider>,
    );
    expect(await screen.findByRole('alert')).toHaveTextContent(
      "Qoralamani tiklab bo'lmadi. Qayta urinib ko'ring.",
    );
    fireEvent.click(button('Qayta urinish'));
    await waitFor(() => {
      expect(editor()).toBeEnabled();
    });
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows a failed draft write and writes it again on "Qayta urinish"', async () => {
    const { conversationId } = await showComposer();
    const saves = vi.spyOn(store, 'saveDraft').mockRejectedValueOnce(new Error('disk'));
    fireEvent.change(editor(), { target: { value: 'Yozilmagan' } });
    expect(await screen.findByRole('alert')).toHaveTextContent(
      "Qoralama qurilmada saqlanmadi. Qayta urinib ko'ring.",
    );
    fireEvent.click(button('Qayta urinish'));
    await waitFor(() => {
      expect(screen.queryByRole('alert')).toBeNull();
    });
    expect(saves).toHaveBeenCalledTimes(2);
    expect(await store.loadDraft(conversationId)).toMatchObject({ body: 'Yozilmagan' });
  });

  it('refuses a send the device will not keep: its text stays and nothing is posted', async () => {
    await showComposer();
    fireEvent.change(editor(), { target: { value: 'Diskka yozilmaydi' } });
    vi.spyOn(store, 'saveOutboxItem').mockRejectedValueOnce(new Error('disk'));
    fireEvent.keyDown(editor(), { key: 'Enter', ctrlKey: true });
    expect(await screen.findByRole('alert')).toHaveTextContent(
      "Xabar qurilmada saqlanmadi. Disk ruxsatlarini tekshirib, qayta urinib ko'ring.",
    );
    expect(editor()).toHaveValue('Diskka yozilmaydi');
    expect(sendMessage).not.toHaveBeenCalled();
  });

  it('shows the send, its failure, and resends with the same nonce', async () => {
    const { conversationId } = await showComposer();
    let fail: (failure: Error) => void = () => undefined;
    vi.mocked(sendMessage).mockReturnValueOnce(
      new Promise((_resolve, reject) => {
        fail = reject;
      }),
    );
    fireEvent.change(editor(), { target: { value: 'Yuborilmoqda' } });
    fireEvent.keyDown(editor(), { key: 'Enter', ctrlKey: true });
    expect(await screen.findByText('Xabar yuborilmoqda')).toBeInTheDocument();
    expect(editor()).toBeDisabled();

    fail(networkUnavailable());
    expect(await screen.findByText('Xabar yuborilmadi')).toBeInTheDocument();
    expect(await store.loadOutboxItem(conversationId)).toMatchObject({ body: 'Yuborilmoqda' });

    vi.mocked(sendMessage).mockResolvedValueOnce(message('m-sent'));
    fireEvent.click(button('Qayta urinish'));
    await waitFor(() => {
      expect(editor()).toBeEnabled();
    });
    expect(editor()).toHaveValue('');
    const [first, again] = sentNonces();
    expect(again).toBe(first);
    expect(await store.loadOutboxItem(conversationId)).toBeNull();
  });
});

describe('Composer: with the network gone', () => {
  it('restores, keeps the draft and writes a send to the outbox before its post fails', async () => {
    const conversationId = nextConversation();
    await store.saveDraft(conversationId, {
      body: 'Tarmoqsiz matn',
      format: null,
      replyToId: null,
      updatedAt: '2026-12-15T07:00:00.000Z',
      media: [],
    });
    client = createQueryClient();
    render(
      <QueryClientProvider client={client}>
        <span />
      </QueryClientProvider>,
    );
    // The window says it went offline; the composer's file is on the device all the same.
    window.dispatchEvent(new Event('offline'));
    try {
      await showComposer({ conversationId });
      expect(editor()).toHaveValue('Tarmoqsiz matn');
      vi.mocked(sendMessage).mockRejectedValueOnce(networkUnavailable());
      fireEvent.keyDown(editor(), { key: 'Enter', ctrlKey: true });
      expect(await screen.findByText('Xabar yuborilmadi')).toBeInTheDocument();
      expect(await store.loadOutboxItem(conversationId)).toMatchObject({
        body: 'Tarmoqsiz matn',
      });
    } finally {
      window.dispatchEvent(new Event('online'));
    }
  });
});
