// A message row's actions against the service: reacting, editing and deleting.
import type { QueryClient } from '@tanstack/react-query';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { envelope, json, pending, type FakeService } from '../../service/fake-service.test-support';
import { messageJson } from '../../service/types/fixtures.test-support';
import { queryKeys } from '../../service/query-keys';
import type { Message } from '../../service/types';
import { message, renderWithQueries } from '../cards/cards.test-support';
import { MessageItem } from './message-item';
import { draw, SENT_AT, setUpMessageItemTests } from './message-item.test-support';

let service: FakeService;

/** The files page's list of the row's conversation, as if it had been shown. */
function seedFiles(client: QueryClient) {
  const key = queryKeys.conversationMedia.of(message().conversationId);
  client.setQueryData(key, { pages: [], pageParams: [] });
  return key;
}
setUpMessageItemTests((installed) => {
  service = installed;
});

describe('MessageItem: reactions', () => {
  it.each([
    {
      name: 'pressing a new emoji adds it',
      reacted: false,
      method: 'POST',
      path: '/chat/messages/m1/reactions',
    },
    {
      name: "pressing the viewer's reaction removes it, the emoji encoded in the path",
      reacted: true,
      method: 'DELETE',
      path: '/chat/messages/m1/reactions/%F0%9F%91%8D',
    },
  ])('$name', async ({ reacted, method, path }) => {
    service.answer(() => envelope(messageJson()));
    draw({ reactions: [{ emoji: '👍', count: 1, reacted }] });
    fireEvent.click(screen.getByRole('button', { name: '👍 reaksiyasi' }));
    await waitFor(() => {
      expect(service.requests.map((request) => [request.method, request.path])).toEqual([
        [method, path],
      ]);
    });
  });

  it('makes every reaction control unavailable while one is pending, the focus kept', async () => {
    service.answer(() => pending());
    const { row } = draw({ reactions: [{ emoji: '🔥', count: 1, reacted: false }] });
    const pressed = screen.getByRole('button', { name: '🎉 reaksiyasi' });
    pressed.focus();
    fireEvent.click(pressed);
    await waitFor(() => {
      expect(pressed).toHaveAttribute('aria-disabled', 'true');
    });
    const controls = new Set([
      ...row.querySelectorAll<HTMLElement>('.reaction-row button, .message-quick-reaction'),
      ...screen.getAllByRole('button', { name: "Reaksiya qo'shish" }),
    ]);
    expect(controls.size).toBe(7);
    for (const control of controls) {
      expect(control).toHaveAttribute('aria-disabled', 'true');
      // A disabled control would drop the focus to the page's body.
      expect(control).toBeEnabled();
      fireEvent.click(control);
    }
    expect(pressed).toHaveFocus();
    expect(service.requests).toHaveLength(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows a refused reaction, retries the same request and dismisses the error', async () => {
    service.answer(() => json(400, { message: "Juda ko'p so'rov" }));
    draw();
    fireEvent.click(screen.getByRole('button', { name: '❤️ reaksiyasi' }));
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveClass('message-reaction-error');
    expect(alert).toHaveTextContent("Reaksiya saqlanmadi. Juda ko'p so'rov");
    fireEvent.click(within(alert).getByRole('button', { name: 'Qayta urinish' }));
    await waitFor(() => {
      expect(service.requests).toHaveLength(2);
    });
    expect(service.bodyOf(service.requests[1])).toEqual({ emoji: '❤️' });
    await screen.findByRole('alert');
    fireEvent.click(screen.getByRole('button', { name: 'Reaksiya xatosini yopish' }));
    await waitFor(() => {
      expect(screen.queryByRole('alert')).toBeNull();
    });
  });
});

describe('MessageItem: editing', () => {
  function openEditor(fields: Record<string, unknown> = {}) {
    vi.useFakeTimers({ now: SENT_AT + 60_000, toFake: ['Date'] });
    const drawn = draw(fields);
    fireEvent.click(screen.getByRole('button', { name: 'Tahrirlash' }));
    const editor = screen.getByRole('textbox', { name: 'Xabarni tahrirlash' });
    const save = screen.getByRole('button', { name: 'Saqlash' });
    return { ...drawn, editor, save };
  }

  it.each([
    { name: 'blanks only', body: '   ', savable: false },
    { name: '4096 units', body: 'a'.repeat(4096), savable: true },
    { name: '4097 units', body: 'a'.repeat(4097), savable: false },
  ])('saves a body of $name: $savable', ({ body, savable }) => {
    const { editor, save } = openEditor();
    fireEvent.change(editor, { target: { value: body } });
    expect(save.hasAttribute('disabled')).toBe(!savable);
  });

  it('sends the normalised body, closes the form and returns focus to the row', async () => {
    service.answer(() => envelope(messageJson()));
    const { editor, row, client } = openEditor();
    const files = seedFiles(client);
    expect(screen.getByText('Esc bekor qiladi • Ctrl+Enter saqlaydi')).toBeInTheDocument();
    editor.focus();
    fireEvent.change(editor, { target: { value: '  Salom\r\nhammaga\u200e  ' } });
    fireEvent.keyDown(editor, { key: 'Enter', ctrlKey: true });
    await waitFor(() => {
      expect(row.querySelector('.message-edit-form')).toBeNull();
    });
    const [request] = service.requests;
    expect([request?.method, request?.path]).toEqual(['PATCH', '/chat/messages/m1']);
    expect(service.bodyOf(request)).toEqual({ body: 'Salom\nhammaga' });
    expect(row).toHaveFocus();
    expect(client.getQueryState(files)?.isInvalidated).toBe(true);
  });

  // Regression: a body of only bidi marks passed the blank check and went out as an empty edit.
  it('refuses a body that normalisation empties, without sending it', async () => {
    const { editor, save } = openEditor();
    fireEvent.change(editor, { target: { value: '\u200e\u200f\u202a' } });
    fireEvent.click(save);
    expect(await screen.findByRole('alert')).toHaveTextContent(
      "Xabar matni bo'sh bo'lmasligi kerak.",
    );
    expect(service.requests).toEqual([]);
  });

  it('keeps the form open with the refusal as its hint', async () => {
    service.answer(() => json(403, { message: 'Tahrirlash muddati tugagan' }));
    const { editor, save } = openEditor();
    fireEvent.change(editor, { target: { value: 'Yangi matn' } });
    fireEvent.click(save);
    expect(await screen.findByRole('alert')).toHaveTextContent('Tahrirlash muddati tugagan');
    expect(screen.getByRole('textbox', { name: 'Xabarni tahrirlash' })).toBeInTheDocument();
  });

  it.each([
    {
      name: 'Escape',
      close: (editor: HTMLElement) => fireEvent.keyDown(editor, { key: 'Escape' }),
    },
    {
      name: '"Bekor qilish"',
      close: () => fireEvent.click(screen.getByRole('button', { name: 'Bekor qilish' })),
    },
  ])('closes without saving on $name and focuses the row', ({ close }) => {
    const { editor, row } = openEditor();
    close(editor);
    expect(row.querySelector('.message-edit-form')).toBeNull();
    expect(row).toHaveFocus();
    expect(service.requests).toEqual([]);
  });

  it('shows the loading stand-in while no editor is there yet', () => {
    vi.useFakeTimers({ now: SENT_AT + 60_000, toFake: ['Date'] });
    const shown: Message = message();
    renderWithQueries(
      <MessageItem
        message={shown}
        own
        compact={false}
        endsGroup
        onReply={vi.fn()}
        onThread={vi.fn()}
      />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Tahrirlash' }));
    expect(screen.getByRole('status', { name: 'Xabarni tahrirlash' })).toHaveClass(
      'rich-editor-loading',
    );
  });
});

describe('MessageItem: deleting', () => {
  it('confirms, deletes for everyone and closes', async () => {
    service.answer(() => envelope({ ...messageJson(), isDeleted: true, body: null }));
    const { client } = draw();
    const files = seedFiles(client);
    fireEvent.click(screen.getByRole('button', { name: "O'chirish" }));
    const dialog = document.querySelector('dialog.conversation-action-confirmation');
    expect(dialog).toHaveTextContent("Xabarni o'chirish");
    expect(dialog).toHaveTextContent(
      "Xabar suhbatdagi hamma uchun o'chiriladi. Buni ortga qaytarib bo'lmaydi.",
    );
    expect(dialog).toHaveTextContent('Aziz');
    fireEvent.click(
      within(dialog as HTMLElement).getByRole('button', {
        name: "Xabarni o'chirish",
        hidden: true,
      }),
    );
    await waitFor(() => {
      expect(service.requests.map((request) => [request.method, request.path])).toEqual([
        ['DELETE', '/chat/messages/m1'],
      ]);
    });
    // An open files page must not keep the deleted message's file.
    await waitFor(() => {
      expect(client.getQueryState(files)?.isInvalidated).toBe(true);
    });
  });

  it('shows the failure inside the confirmation, whose button then retries', async () => {
    service.answer(() => json(500, { message: "Xabarni o'chirib bo'lmadi" }));
    draw();
    fireEvent.click(screen.getByRole('button', { name: "O'chirish" }));
    const dialog = document.querySelector('dialog') as HTMLElement;
    fireEvent.click(
      within(dialog).getByRole('button', { name: "Xabarni o'chirish", hidden: true }),
    );
    expect(await within(dialog).findByText("Xabarni o'chirib bo'lmadi")).toBeInTheDocument();
    expect(
      within(dialog).getByRole('button', { name: 'Qayta urinish', hidden: true }),
    ).toBeEnabled();
  });
});
