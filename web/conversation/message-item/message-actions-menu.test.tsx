import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installSignedInService,
  type FakeService,
} from '../../service/fake-service.test-support';
import { conversation } from '../../service/cache-sync/fixtures.test-support';
import { clearStoredSession } from '../../service/session-bridge';
import { mediaJson, message, renderWithQueries } from '../cards/cards.test-support';
import type { Message } from '../../service/types';
import {
  MessageActionDialogProvider,
  type MessageActionDialogProps,
} from './message-action-dialog-slot';
import { MessageActionsMenu } from './message-actions-menu';

let service: FakeService;

beforeEach(async () => {
  service = await installSignedInService();
});

afterEach(async () => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  await clearStoredSession();
});

function openMenu(fields: Record<string, unknown> = {}) {
  const onThread = vi.fn();
  renderWithQueries(<MessageActionsMenu message={message(fields)} onThread={onThread} />);
  const trigger = screen.getByRole('button', { name: 'Xabar amallari' });
  expect(trigger).toHaveAttribute('id', 'message-actions-m1');
  fireEvent.keyDown(trigger, { key: 'Enter' });
  return { onThread };
}

/** Each item's text, with "(off)" after a disabled one. */
const items = () =>
  screen
    .getAllByRole('menuitem')
    .map((item) => `${item.textContent}${item.hasAttribute('data-disabled') ? ' (off)' : ''}`);

describe('MessageActionsMenu', () => {
  it.each([
    {
      name: "the viewer's own text",
      fields: {},
      shown: [
        "Javoblar tarmog'i",
        'Xabarni qadash',
        'Matnni nusxalash',
        "Saqlanganlarga qo'shish",
        "Yo'naltirish",
      ],
    },
    {
      name: "another member's pinned text",
      fields: { isPinned: true, viewer: { isAuthor: false, canDelete: false } },
      shown: [
        "Javoblar tarmog'i",
        'Qadalganlardan olish',
        'Matnni nusxalash',
        "Saqlanganlarga qo'shish",
        "Yo'naltirish",
        'Shikoyat qilish',
      ],
    },
    {
      name: 'a reply in a thread',
      fields: { threadRootId: 'm0' },
      shown: ['Xabarni qadash', 'Matnni nusxalash', "Saqlanganlarga qo'shish", "Yo'naltirish"],
    },
    {
      name: 'a text with an attachment',
      fields: { attachments: [mediaJson()] },
      shown: [
        "Javoblar tarmog'i",
        'Xabarni qadash',
        'Matnni nusxalash',
        "Saqlanganlarga qo'shish (off)",
        "Yo'naltirish (off)",
      ],
    },
    {
      name: 'a message without a body',
      fields: { body: null },
      shown: [
        "Javoblar tarmog'i",
        'Xabarni qadash',
        'Matnni nusxalash (off)',
        "Saqlanganlarga qo'shish (off)",
        "Yo'naltirish (off)",
      ],
    },
  ])('offers for $name: $shown', ({ fields, shown }) => {
    openMenu(fields);
    expect(items()).toEqual(shown);
  });

  it('copies the body and reads "Nusxalandi", or shows the refusal under the button', async () => {
    const writeText = vi.fn<(text: string) => Promise<void>>().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText } });
    openMenu();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Matnni nusxalash' }));
    await screen.findByRole('menuitem', { name: 'Nusxalandi' });
    expect(writeText).toHaveBeenCalledWith('Salom');
    writeText.mockRejectedValue(new DOMException('denied', 'NotAllowedError'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Nusxalandi' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      "Nusxalab bo'lmadi. Tizim ruxsatini tekshiring.",
    );
  });

  it('adds to Saved by opening Saved and sharing the message there', async () => {
    service.answer((request) => {
      if (request.path.startsWith('/chat/conversations/saved')) {
        return envelope(conversation({ id: 'c-saved' }));
      }
      // The newest message before the share: what a look after a lost answer reads back to.
      if (request.method === 'GET') {
        return envelope({ items: [], hasMore: false, nextBeforeSeq: null, latestSeq: null });
      }
      return envelope({ delivered: [{ conversationId: 'c-saved', messageId: 'm9' }], failed: [] });
    });
    openMenu();
    fireEvent.click(screen.getByRole('menuitem', { name: "Saqlanganlarga qo'shish" }));
    await waitFor(() => {
      expect(service.requests.map((request) => `${request.method} ${request.path}`)).toEqual([
        'POST /chat/conversations/saved',
        'GET /chat/conversations/c-saved/messages?limit=50',
        'POST /chat/share',
      ]);
    });
    expect(service.bodyOf(service.requests[2])).toEqual({
      forwardMessageId: 'm1',
      conversationIds: ['c-saved'],
    });
  });
});

/** A stand-in for the share-and-report dialogs: names its kind and message, and closes. */
function FakeDialog({ message, kind, onClose }: MessageActionDialogProps) {
  return (
    <div role="dialog" aria-label={`${kind} ${message.body ?? ''}`}>
      <button type="button" onClick={onClose}>
        Yopish
      </button>
    </div>
  );
}

/** A list whose one row may be dropped, as a virtual list drops rows out of range. */
function List({ shown, row }: { readonly shown: boolean; readonly row: Message }) {
  return (
    <MessageActionDialogProvider dialog={(props) => <FakeDialog {...props} />}>
      {shown && (
        <article tabIndex={0} data-message-id={row.id}>
          <MessageActionsMenu message={row} onThread={() => undefined} />
        </article>
      )}
    </MessageActionDialogProvider>
  );
}

describe('the forward and report dialogs', () => {
  it.each([
    { item: "Yo'naltirish", kind: 'forward', fields: {} },
    {
      item: 'Shikoyat qilish',
      kind: 'report',
      fields: { viewer: { isAuthor: false, canDelete: false } },
    },
  ])('$kind stays open while its row is dropped and drawn again', ({ item, kind, fields }) => {
    const row = message(fields);
    const { rerender } = renderWithQueries(<List shown row={row} />);
    fireEvent.keyDown(screen.getByRole('button', { name: 'Xabar amallari' }), { key: 'Enter' });
    fireEvent.click(screen.getByRole('menuitem', { name: item }));
    const name = `${kind} Salom`;
    expect(screen.getByRole('dialog', { name })).toBeInTheDocument();

    rerender(<List shown={false} row={row} />);
    expect(screen.getByRole('dialog', { name })).toBeInTheDocument();

    // Drawn again as a new row: focus goes back to its menu button.
    rerender(<List shown row={row} />);
    fireEvent.click(screen.getByRole('button', { name: 'Yopish' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: 'Xabar amallari' })).toHaveFocus();
  });
});
