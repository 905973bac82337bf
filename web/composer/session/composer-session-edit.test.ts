// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, networkUnavailable } from '../../service/api-error';
import type { OutboxItem } from '../drafts/composer-records';
import { DRAFT_WRITE_DELAY_MS, EDIT_OPEN_FAILED_TEXT } from './composer-rules';
import type { ComposerSession } from './composer-session';
import { LANDED_LOOKUP_WAIT_MS } from './scope-outbox';
import {
  held,
  leftUnsent,
  NONCES,
  NOW,
  until,
  world,
  type World,
} from './session-world.test-support';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(NOW));
});

afterEach(() => {
  vi.useRealTimers();
});
describe('ComposerSession: "Tahrirlash"', () => {
  const outcomes: [string, (w: World, item: OutboxItem) => void, 'landed' | 'kept' | 'new'][] = [
    [
      'the look-up finds it landed: it is done, not taken back',
      (w, item) => {
        w.ports.listMessages.mockResolvedValue({ items: [{ clientNonce: item.clientNonce }] });
      },
      'landed',
    ],
    [
      'the look-up finds it not landed: the text comes back with its nonce',
      (w) => {
        w.ports.listMessages.mockResolvedValue({ items: [{ clientNonce: NONCES[1] }] });
      },
      'kept',
    ],
    [
      'the look-up fails: the text comes back with its nonce',
      (w) => {
        w.ports.listMessages.mockRejectedValue(networkUnavailable());
      },
      'kept',
    ],
    [
      'the look-up gets no answer in 5 s: the text comes back with its nonce',
      (w) => {
        w.ports.listMessages.mockReturnValue(new Promise(() => undefined));
      },
      'kept',
    ],
  ];

  it.each(outcomes)('when %s', async (_case, arm, expected) => {
    const w = world();
    const item = await leftUnsent(w);
    arm(w, item);
    const { session, state } = await w.open();
    const edit = session.edit();
    await vi.advanceTimersByTimeAsync(LANDED_LOOKUP_WAIT_MS);
    await edit;
    await until(() => state().ready && state().outboxItem === null);
    expect(state().storageError).toBeNull();
    expect(await w.store.loadOutboxItem(w.scope)).toBeNull();
    if (expected === 'landed') {
      expect(state().body).toBe('');
      expect(await w.store.loadDraft(w.scope)).toBeNull();
      expect(w.refreshed).toHaveLength(1);
      return;
    }
    expect(state().body).toBe(item.body);
    expect(await w.store.loadDraft(w.scope)).toMatchObject({ clientNonce: item.clientNonce });
    session.send(null, false);
    await until(() => w.posted().length === 1);
    expect(w.posted()[0]?.clientNonce).toBe(item.clientNonce);
  });

  // The look-up cannot tell (no answer): the first attempt may still land later. The nonce
  // stays only while the editor holds the message that was sent; a changed message is a new one,
  // else a late first attempt would make the service keep the first text and drop the edit.
  it.each<[string, 'kept' | 'new', (session: ComposerSession) => void]>([
    ['sent as it came back', 'kept', () => undefined],
    [
      'sent as it came back, with blanks at the ends',
      'kept',
      (session) => {
        session.change({ body: '  Yuborilmagan xabar \n', format: null });
      },
    ],
    [
      'sent with its text changed',
      'new',
      (session) => {
        session.change({ body: "Yuborilmagan xabar, to'g'rilangan", format: null });
      },
    ],
    [
      'sent with its text made bold',
      'new',
      (session) => {
        session.change({
          body: 'Yuborilmagan xabar',
          format: {
            blocks: [{ type: 'paragraph', offset: 0, length: 18 }],
            entities: [{ type: 'bold', offset: 0, length: 12 }],
          },
        });
      },
    ],
    [
      'emptied and written again',
      'new',
      (session) => {
        session.change({ body: '', format: null });
        session.change({ body: 'Yuborilmagan xabar', format: null });
      },
    ],
    [
      'sent as a reply to the same message, given again',
      'kept',
      (session) => {
        session.setGivenReply('m-asl');
      },
    ],
    [
      'sent with its reply dropped',
      'new',
      (session) => {
        session.cancelReply();
      },
    ],
    [
      'sent as a reply to another message',
      'new',
      (session) => {
        session.setGivenReply('m-boshqa');
      },
    ],
  ])('a message taken back and %s has a %s nonce', async (_case, expected, act) => {
    const w = world();
    const item = await leftUnsent(w, w.item({ replyToId: 'm-asl' }));
    w.ports.listMessages.mockReturnValue(new Promise(() => undefined));
    const { session, state } = await w.open();
    const edit = session.edit();
    await vi.advanceTimersByTimeAsync(LANDED_LOOKUP_WAIT_MS);
    await edit;
    await until(() => state().ready && state().outboxItem === null);
    act(session);
    // The draft written meanwhile carries the nonce only while it would send the same message,
    // so a restart in between keeps the rule.
    await vi.advanceTimersByTimeAsync(DRAFT_WRITE_DELAY_MS);
    await until(() => !state().storageError);
    const stored = await w.store.loadDraft(w.scope);
    expect(stored?.clientNonce).toBe(expected === 'kept' ? item.clientNonce : undefined);
    session.send(null, false);
    await until(() => w.posted().length === 1);
    const sent = w.posted()[0]?.clientNonce;
    expect(sent === item.clientNonce ? 'kept' : 'new').toBe(expected);
  });

  it('gives a message the service refused a new nonce, without a look-up', async () => {
    const w = world();
    w.ports.sendMessage.mockRejectedValueOnce(new ApiError("Xabar noto'g'ri", 422));
    const { session, state } = await w.open();
    session.change({ body: 'Rad etilgan', format: null });
    session.send(null, false);
    await until(() => state().sendFailure !== null);
    await session.edit();
    await until(() => state().ready);
    expect(state().body).toBe('Rad etilgan');
    session.send(null, false);
    await until(() => w.posted().length === 2);
    expect(w.posted().map((message) => message.clientNonce)).toEqual([NONCES[0], NONCES[1]]);
    expect(w.ports.listMessages).not.toHaveBeenCalled();
  });

  it("finds a thread reply that landed on the thread's last page", async () => {
    const w = world('m-root');
    const item = await leftUnsent(w);
    w.ports.getMessageThread.mockImplementation((_root, after) =>
      Promise.resolve(
        after === null
          ? { items: [{ clientNonce: null }], hasMore: true, latestSeq: '50' }
          : { items: [{ clientNonce: item.clientNonce }], hasMore: false, latestSeq: '52' },
      ),
    );
    const { session, state } = await w.open();
    await session.edit();
    await until(() => state().ready && state().outboxItem === null);
    expect(w.ports.getMessageThread.mock.calls).toEqual([
      ['m-root', null],
      ['m-root', '50'],
    ]);
    expect(w.ports.listMessages).not.toHaveBeenCalled();
    expect(state().body).toBe('');
    expect(w.posted()).toEqual([]);
  });

  it('keeps the item when it cannot be taken back, and "Qayta urinish" tries again', async () => {
    const w = world();
    await leftUnsent(w);
    const { session, state } = await w.open();
    vi.spyOn(w.store, 'deleteOutboxItem').mockRejectedValueOnce(new Error('disk'));
    await session.edit();
    expect(state()).toMatchObject({ storageError: EDIT_OPEN_FAILED_TEXT, ready: true });
    expect(state().outboxItem).not.toBeNull();
    session.retryStorage();
    await until(() => state().outboxItem === null && state().ready);
    expect(state()).toMatchObject({ body: 'Yuborilmagan xabar', storageError: null });
  });

  it('does nothing while a send runs, and runs once for two quick presses', async () => {
    const w = world();
    await leftUnsent(w);
    const lookUp = held<{ items: { clientNonce: string | null }[] }>();
    w.ports.listMessages.mockReturnValueOnce(lookUp.promise);
    const { session, state } = await w.open();
    const first = session.edit();
    const second = session.edit();
    lookUp.answer.resolve({ items: [] });
    await Promise.all([first, second]);
    expect(w.ports.listMessages).toHaveBeenCalledTimes(1);
    await until(() => state().ready && state().outboxItem === null);

    const post = held<unknown>();
    w.ports.sendMessage.mockReturnValueOnce(post.promise);
    session.send(null, false);
    await until(() => state().outboxItem !== null);
    await session.edit();
    expect(w.ports.listMessages).toHaveBeenCalledTimes(1);
    post.answer.resolve({});
    await until(() => state().ready && state().outboxItem === null);
  });
});
