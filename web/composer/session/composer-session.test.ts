// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, networkUnavailable } from '../../service/api-error';
import type { OutboxItem } from '../drafts/composer-records';
import {
  DRAFT_WRITE_FAILED_TEXT,
  RESTORE_FAILED_TEXT,
  SEND_WRITE_FAILED_TEXT,
} from './composer-rules';
import type { ComposerSession } from './composer-session';
import {
  CONVERSATION,
  held,
  leftUnsent,
  NONCES,
  NOW,
  settle,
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
describe('ComposerSession: drafts', () => {
  it('writes 350 ms after the last change, and at least once a second while typing goes on', async () => {
    const w = world();
    const { session } = await w.open();
    const saves = vi.spyOn(w.store, 'saveDraft');
    let text = '';
    // A key every 100 ms for 2.5 s, then a pause.
    for (let key = 0; key < 25; key += 1) {
      text += 'a';
      session.change({ body: text, format: null });
      await vi.advanceTimersByTimeAsync(100);
    }
    // The last key was 100 ms ago: its write is due 350 ms after it.
    await vi.advanceTimersByTimeAsync(249);
    expect(saves.mock.calls.map(([, draft]) => draft.body.length)).toEqual([10, 20]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves.mock.calls.map(([, draft]) => draft.body.length)).toEqual([10, 20, 25]);
  });

  it('deletes the draft of an emptied editor, and reports typing at most every 3 s', async () => {
    const w = world();
    const { session } = await w.open();
    session.change({ body: 'Salom', format: null });
    await vi.advanceTimersByTimeAsync(350);
    expect(await w.store.loadDraft(w.scope)).toMatchObject({ body: 'Salom' });
    await vi.advanceTimersByTimeAsync(2000);
    session.change({ body: '', format: null });
    await vi.advanceTimersByTimeAsync(350);
    expect(await w.store.loadDraft(w.scope)).toBeNull();
    await vi.advanceTimersByTimeAsync(250);
    session.change({ body: 'S', format: null });
    // An empty body is no typing; 2.95 s after the first report is too soon, 3 s is not.
    expect(w.typing).toEqual([CONVERSATION]);
    await vi.advanceTimersByTimeAsync(50);
    session.change({ body: 'Sa', format: null });
    expect(w.typing).toEqual([CONVERSATION, CONVERSATION]);
  });

  it('shows a failed write, writes the pending draft again on "Qayta urinish", and warns once gone', async () => {
    const w = world();
    const { session, state } = await w.open();
    const saves = vi.spyOn(w.store, 'saveDraft').mockRejectedValueOnce(new Error('disk'));
    session.change({ body: 'Yozilmagan', format: null });
    await vi.advanceTimersByTimeAsync(350);
    await until(() => state().storageError === DRAFT_WRITE_FAILED_TEXT);
    session.retryStorage();
    await until(() => state().storageError === null);
    expect(saves).toHaveBeenCalledTimes(2);
    expect(await w.store.loadDraft(w.scope)).toMatchObject({ body: 'Yozilmagan' });

    // Closed within the 350 ms: the text is written at once, and its failure is a warning.
    saves.mockRejectedValueOnce(new Error('disk'));
    session.change({ body: 'Yozilmagan, davomi', format: null });
    session.detach();
    await until(() => w.warnings.length === 1);
    expect(w.warnings).toEqual([DRAFT_WRITE_FAILED_TEXT]);
  });

  it('says when the draft could not be restored, and restores on "Qayta urinish"', async () => {
    const w = world();
    await w.store.saveDraft(w.scope, {
      body: 'Saqlangan matn',
      format: null,
      replyToId: 'm-7',
      updatedAt: NOW,
      media: [],
      clientNonce: NONCES[2],
    });
    vi.spyOn(w.store, 'loadDraft').mockRejectedValueOnce(new Error('disk'));
    const { session, state } = await w.open();
    expect(state()).toMatchObject({ ready: false, storageError: RESTORE_FAILED_TEXT });
    session.retryStorage();
    await until(() => state().ready);
    expect(state()).toMatchObject({ body: 'Saqlangan matn', replyToId: 'm-7', storageError: null });
    // The restored nonce goes with the next send.
    expect(session.send(null, false)).toBe(true);
    await until(() => w.posted().length === 1);
    expect(w.posted()[0]).toMatchObject({ clientNonce: NONCES[2], replyToId: 'm-7' });
  });

  it('repeats a failed outbox read twice, then says so; "Qayta urinish" reads again', async () => {
    const w = world();
    const reads = vi.spyOn(w.store, 'loadOutboxItem').mockRejectedValue(new Error('disk'));
    const { session, state } = await w.open(null, false);
    await until(() => reads.mock.calls.length === 1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(reads).toHaveBeenCalledTimes(2);
    expect(state().outboxReadFailed).toBe(false);
    await vi.advanceTimersByTimeAsync(2000);
    await until(() => state().outboxReadFailed);
    expect(reads).toHaveBeenCalledTimes(3);
    reads.mockRestore();
    session.retryStorage();
    await until(() => state().ready);
    expect(state().outboxReadFailed).toBe(false);
  });
});

describe('ComposerSession: an outbox item present at the start', () => {
  it('shows it, not the editor, and "Qayta urinish" posts it with the nonce it was given', async () => {
    const w = world();
    const item = await leftUnsent(w);
    const { session, state } = await w.open();
    expect(state()).toMatchObject({
      outboxItem: item,
      body: 'Yuborilmagan xabar',
      sending: false,
      sendFailure: null,
    });
    // Nothing is written while the item is there, and no new send starts.
    session.change({ body: 'Boshqa', format: null });
    expect(session.send(null, false)).toBe(false);
    session.retry();
    await until(() => state().outboxItem === null && state().ready);
    expect(w.posted().map((message) => message.clientNonce)).toEqual([item.clientNonce]);
    expect(state().body).toBe('');
    expect(await w.store.loadOutboxItem(w.scope)).toBeNull();
    expect(await w.store.loadDraft(w.scope)).toBeNull();
  });
});

describe('ComposerSession: sending', () => {
  it('writes the draft and the item before it posts, then completes: empty editor, reply dropped', async () => {
    const w = world();
    const steps: string[] = [];
    const saveDraft = w.store.saveDraft.bind(w.store);
    vi.spyOn(w.store, 'saveDraft').mockImplementation((scope, draft) => {
      steps.push('draft');
      return saveDraft(scope, draft);
    });
    const saveItem = w.store.saveOutboxItem.bind(w.store);
    vi.spyOn(w.store, 'saveOutboxItem').mockImplementation((item) => {
      steps.push('outbox');
      return saveItem(item);
    });
    const post = held<unknown>();
    w.ports.sendMessage.mockImplementationOnce(() => {
      steps.push('post');
      return post.promise;
    });
    const { session, dropped, state } = await w.open('m-7');
    steps.length = 0;
    session.change({ body: '  Salom  ', format: null });
    w.focus(true);
    expect(session.send(null, false)).toBe(true);
    await until(() => steps.includes('post'));
    expect(steps).toEqual(['draft', 'outbox', 'post']);
    expect(state()).toMatchObject({
      sending: true,
      outboxItem: { body: 'Salom', replyToId: 'm-7' },
    });
    expect(session.wantsFocus).toBe(false);

    post.answer.resolve({});
    await until(() => state().ready && state().outboxItem === null);
    expect(state()).toMatchObject({ body: '', sending: false, sendFailure: null });
    expect(dropped).toHaveBeenCalledTimes(1);
    expect(w.refreshed.map((item) => item.clientNonce)).toEqual([NONCES[0]]);
    // The cursor goes back to the emptied editor.
    expect(session.wantsFocus).toBe(true);
  });

  it.each([
    ['no upload, an empty body', '   ', false, false],
    ['an upload running', 'Salom', true, false],
    ['4097 units', 'a'.repeat(4097), false, false],
    ['4096 units', 'a'.repeat(4096), false, true],
  ])('with %s, sends: %s', async (_case, body, uploading, sends) => {
    const w = world();
    const { session } = await w.open();
    session.change({ body, format: null });
    expect(session.send(null, uploading)).toBe(sends);
  });

  it.each<
    [string, (w: World) => void, Partial<ReturnType<ComposerSession['getSnapshot']>>, number]
  >([
    [
      'the item was written and the post failed: the banner keeps it, the resend keeps the nonce',
      (w) => {
        w.ports.sendMessage.mockRejectedValueOnce(networkUnavailable());
      },
      { storageError: null, outboxItem: expect.objectContaining({ body: 'Salom' }) as OutboxItem },
      1,
    ],
    [
      'the item could not be written: nothing is posted and the text stays',
      (w) => {
        vi.spyOn(w.store, 'saveOutboxItem').mockRejectedValueOnce(new Error('disk'));
      },
      { storageError: SEND_WRITE_FAILED_TEXT, outboxItem: null, body: 'Salom', ready: true },
      0,
    ],
  ])('when %s', async (_case, arm, expected, posts) => {
    const w = world();
    const { session, state } = await w.open();
    arm(w);
    session.change({ body: 'Salom', format: null });
    session.send(null, false);
    await until(() => !state().sending && w.ports.sendMessage.mock.calls.length >= posts);
    await settle();
    expect(state()).toMatchObject({ ...expected, sending: false });
    expect(w.ports.sendMessage).toHaveBeenCalledTimes(posts);
    if (posts === 0) {
      expect(state().sendFailure).toBeNull();
      return;
    }
    expect(state().sendFailure?.error).toBeInstanceOf(ApiError);
    session.retry();
    await until(() => state().outboxItem === null && state().ready);
    expect(w.posted().map((message) => message.clientNonce)).toEqual([NONCES[0], NONCES[0]]);
  });

  it.each([
    ['a conversation', null, null],
    ['a thread', 'm-root', 'm-root'],
  ])(
    'in %s, posts with the root and reports typing for the conversation',
    async (_case, root, posted) => {
      const w = world(root);
      const { session, state } = await w.open();
      session.change({ body: 'Javob', format: null });
      session.send(null, false);
      await until(() => state().ready && w.refreshed.length === 1);
      expect(w.posted()[0]).toMatchObject({ body: 'Javob', threadRootId: posted });
      expect(w.refreshed[0]).toMatchObject({ scopeKey: w.scope, threadRootId: root });
      expect(w.typing).toEqual([CONVERSATION]);
    },
  );

  it('goes on after its composer is gone; the next composer shows it running, then starts empty', async () => {
    const w = world();
    const post = held<unknown>();
    w.ports.sendMessage.mockReturnValueOnce(post.promise);
    const first = await w.open();
    first.session.change({ body: 'Salom', format: null });
    first.session.send(null, false);
    await until(() => w.ports.sendMessage.mock.calls.length === 1);
    first.session.detach();

    const next = await w.open();
    await until(() => next.state().outboxItem !== null);
    expect(next.state()).toMatchObject({ sending: true, body: 'Salom' });
    post.answer.resolve({});
    // Its item gone, the next composer restores again and finds no draft.
    const restores = next.state().restoreCount;
    await until(() => next.state().restoreCount > restores);
    expect(next.state()).toMatchObject({ body: '', ready: true, outboxItem: null });
    expect(first.dropped).not.toHaveBeenCalled();
    expect(await w.store.loadOutboxItem(w.scope)).toBeNull();
  });
});
