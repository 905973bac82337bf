import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  json,
  pending,
  type FakeService,
} from '../../service/fake-service.test-support';
import { clearStoredSession, storeSession } from '../../service/session-bridge';
import { installDialogSupport } from '../../kit/dialog.test-support';
import { messageJson, userSummaryJson } from '../../service/types/fixtures.test-support';
import type { Message } from '../../service/types';
import { mediaJson, message, renderWithQueries } from '../cards/cards.test-support';
import { MessageEditorProvider, type MessageEditorProps } from './message-editor-slot';
import { MessageItem, messageBubbleClasses, type MessageItemProps } from './message-item';
import { systemMessageText } from './system-message-text';

const SENT_AT = Date.parse('2024-02-29T10:00:00Z');
let service: FakeService;

beforeEach(async () => {
  installDialogSupport();
  service = installFakeService(() => json(500, { message: 'Kutilgan xato' }));
  await storeSession({
    accessToken: 'a',
    refreshToken: 'r',
    expiresIn: 900,
    refreshExpiresAt: null,
  });
});

afterEach(async () => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  await clearStoredSession();
});

/** A plain editor standing in for the rich one: a text box that reports every change. */
function FakeEditor({ body, label, disabled, onChange, onSubmit, onEscape }: MessageEditorProps) {
  return (
    <textarea
      aria-label={label}
      defaultValue={body}
      disabled={disabled}
      onChange={(event) => onChange?.({ body: event.target.value, format: null })}
      onKeyDown={(event) => {
        if (event.key === 'Escape') onEscape?.();
        if (event.key === 'Enter' && event.ctrlKey) {
          onSubmit?.({ body: event.currentTarget.value, format: null });
        }
      }}
    />
  );
}

/** Draws one row; unless `pointed` is false the pointer has entered it, so its toolbar is drawn. */
function draw(
  fields: Record<string, unknown> = {},
  props: Partial<MessageItemProps> = {},
  pointed = true,
) {
  const shown = message(fields);
  const handlers = { onReply: vi.fn(), onThread: vi.fn() };
  const rendered = renderWithQueries(
    <MessageEditorProvider editor={(editorProps) => <FakeEditor {...editorProps} />}>
      <MessageItem
        message={shown}
        own={shown.viewer.isAuthor}
        compact={false}
        endsGroup
        {...handlers}
        {...props}
      />
    </MessageEditorProvider>,
  );
  const row = rendered.container.querySelector<HTMLElement>('[data-message-id]');
  if (row === null) throw new Error('no row drawn');
  if (pointed) fireEvent.pointerEnter(row);
  return { ...rendered, ...handlers, row };
}

const toolbarLabels = (row: HTMLElement) =>
  [
    ...row.querySelectorAll('.message-hover-actions > * button, .message-hover-actions > button'),
  ].map((button) => button.getAttribute('aria-label'));

const OTHERS = { viewer: { isAuthor: false, canDelete: false } };

describe('MessageItem: what a row shows', () => {
  it('draws the toolbar of an own message in its order', () => {
    vi.useFakeTimers({ now: SENT_AT + 60_000, toFake: ['Date'] });
    const { row } = draw();
    expect(row).toHaveAttribute('aria-label', expect.stringMatching(/^Aziz, \d\d:\d\d$/));
    expect(toolbarLabels(row)).toEqual([
      '👍 reaksiyasi',
      '❤️ reaksiyasi',
      '😂 reaksiyasi',
      '🎉 reaksiyasi',
      "Reaksiya qo'shish",
      'Javob',
      'Tarmoqda javob berish',
      'Tahrirlash',
      "O'chirish",
      'Xabar amallari',
    ]);
    expect(row.querySelector('[data-edit-trigger]')).toHaveAccessibleName('Tahrirlash');
    expect(row.querySelector('#message-actions-m1')).toHaveAccessibleName('Xabar amallari');
    expect(screen.getByRole('img', { name: 'Yuborildi' })).toHaveClass('message-delivery');
  });

  it.each([
    { name: 'at 14:59', age: 14 * 60_000 + 59_000, editable: true },
    { name: 'at 15:00', age: 15 * 60_000, editable: false },
  ])('offers editing of an own message $name only inside the window', ({ age, editable }) => {
    vi.useFakeTimers({ now: SENT_AT + age, toFake: ['Date'] });
    const { row } = draw();
    expect(toolbarLabels(row).includes('Tahrirlash')).toBe(editable);
  });

  it.each([
    {
      name: 'a thread reply has no thread actions',
      fields: { threadRootId: 'm0', stats: { reactions: 0, replies: 3, attachments: 0 } },
      absent: ['Tarmoqda javob berish'],
      present: ['Javob'],
    },
    {
      name: 'a message of another member cannot be edited or deleted',
      fields: OTHERS,
      absent: ['Tahrirlash', "O'chirish"],
      present: ['Javob', 'Xabar amallari'],
    },
    {
      name: 'canDelete false hides deletion even for the author',
      fields: { viewer: { isAuthor: true, canDelete: false } },
      absent: ["O'chirish"],
      present: ['Xabar amallari'],
    },
  ])('$name', ({ fields, absent, present }) => {
    const { row } = draw(fields);
    const labels = toolbarLabels(row);
    for (const label of absent) expect(labels).not.toContain(label);
    for (const label of present) expect(labels).toContain(label);
  });

  it('draws a deleted message without toolbar or cards, and still with its reactions', () => {
    const { row } = draw({
      isDeleted: true,
      attachments: [mediaJson()],
      reactions: [{ emoji: '👍', count: 2, reacted: false }],
    });
    expect(row.querySelector('.message-hover-actions')).toBeNull();
    expect(row.querySelector('.message-bubble')).toHaveTextContent("Xabar o'chirilgan");
    expect(row.querySelector('.message-bubble img, .message-attachments')).toBeNull();
    expect(screen.getByRole('button', { name: '👍 reaksiyasi, 2 kishi' })).toBeInTheDocument();
  });

  it('shows the thread counter only outside a thread, and it opens the thread', () => {
    const { onThread } = draw({ stats: { reactions: 0, replies: 4, attachments: 0 } });
    fireEvent.click(screen.getByRole('button', { name: "4 ta javobni ko'rish" }));
    expect(onThread).toHaveBeenCalledOnce();
  });

  it('draws the reactions in order, pressed where the viewer reacted', () => {
    draw({
      reactions: [
        { emoji: '🔥', count: 3, reacted: true },
        { emoji: '👍', count: 1, reacted: false },
      ],
    });
    const row = document.querySelector('.reaction-row');
    const chips = within(row as HTMLElement).getAllByRole('button');
    expect(
      chips.map((chip) => [chip.getAttribute('aria-label'), chip.getAttribute('aria-pressed')]),
    ).toEqual([
      ['🔥 reaksiyasi, 3 kishi', 'true'],
      ['👍 reaksiyasi, 1 kishi', 'false'],
      ["Reaksiya qo'shish", null],
    ]);
    expect(chips[0]).toHaveClass('reacted');
    expect(screen.getByRole('button', { name: '👍 reaksiyasi' })).toHaveAttribute(
      'aria-pressed',
      'false',
    );
  });

  it('shows an own message as read', () => {
    draw({}, { read: true });
    expect(screen.getByRole('img', { name: "O'qildi" })).toHaveClass('message-delivery-read');
  });

  it('names the row after the business that sent it', () => {
    const { row } = draw({
      ...OTHERS,
      senderBusiness: { id: 'b1', name: 'Choyxona', slug: null, isVerified: true, avatarUrl: null },
    });
    expect(row.querySelector('.message-sender-name')).toHaveTextContent('Choyxona');
  });

  it.each([
    { name: 'with a sender', sender: userSummaryJson(), shown: 'Aziz' },
    // The type allows a reply whose sender is gone; the row must still draw.
    { name: 'without a sender falls back to "Tavlo"', sender: null, shown: 'Tavlo' },
  ])('draws a reply preview $name', ({ sender, shown }) => {
    const { row } = draw({
      replyTo: { id: 'm0', seq: '41', body: null, isDeleted: false, sender },
    });
    const preview = row.querySelector('.reply-preview');
    expect(preview?.querySelector('strong')).toHaveTextContent(shown);
    expect(preview).toHaveTextContent('Xabar');
  });
});

describe("MessageItem: the sender's avatar", () => {
  const PICTURE = 'https://cdn.example/a.jpg';
  const THUMB = 'https://cdn.example/a-thumb.jpg';
  const BUSINESS = 'https://cdn.example/b.jpg';
  const sender = (fields: Record<string, unknown> = {}) => ({
    ...OTHERS,
    sender: { ...userSummaryJson(), displayName: 'Aziz Karimov', ...fields },
  });
  const avatar = (row: HTMLElement) => row.querySelector<HTMLElement>('.message-sender-avatar');
  const picture = (row: HTMLElement) => row.querySelector<HTMLImageElement>('.flat-avatar-image');

  it('draws the initials in the colour slot of the name, with no picture to wait for', () => {
    const { row } = draw(sender(), {}, false);
    expect(avatar(row)?.dataset.initials).toBe('AK');
    expect(avatar(row)?.dataset.image).toBeUndefined();
    expect(avatar(row)).toHaveClass('avatar-root');
    expect(picture(row)).toBeNull();
    expect(row.querySelector<HTMLElement>('.message-avatar-cell')?.dataset.avatarColor).toMatch(
      /^[0-5]$/,
    );
    // The initials are drawn by the stylesheet: the row's name stays "name, time".
    expect(row).toHaveAttribute('aria-label', expect.stringMatching(/^Aziz Karimov, \d\d:\d\d$/));
  });

  const business = {
    id: 'b1',
    name: 'Choyxona',
    slug: null,
    isVerified: false,
    avatarUrl: BUSINESS,
  };
  it.each([
    { name: 'the thumbnail first', own: { avatarUrl: PICTURE, avatarThumbUrl: THUMB }, src: THUMB },
    { name: 'the full picture without a thumbnail', own: { avatarUrl: PICTURE }, src: PICTURE },
    {
      name: "the business's picture for its staff",
      own: {},
      senderBusiness: business,
      src: BUSINESS,
    },
  ])('shows $name', ({ own, senderBusiness = null, src }) => {
    const { row } = draw({ ...sender(own), senderBusiness }, {}, false);
    expect(picture(row)?.getAttribute('src')).toBe(src);
  });

  it.each([
    { event: 'load', image: 'loaded', shown: true },
    { event: 'error', image: undefined, shown: false },
  ] as const)('a picture that fires $event', ({ event, image, shown }) => {
    const { row } = draw(sender({ avatarUrl: PICTURE }), {}, false);
    const loading = picture(row);
    expect(avatar(row)?.dataset.image).toBe('loading');
    expect(loading?.hidden).toBe(true);
    if (loading === null) return;
    if (event === 'load') fireEvent.load(loading);
    else fireEvent.error(loading);
    expect(avatar(row)?.dataset.image).toBe(image);
    // A failed picture leaves the initials alone, without a broken image over them.
    expect(picture(row) !== null && picture(row)?.hidden === false).toBe(shown);
  });

  it('puts the profile style at the corner and names it', () => {
    const { row } = draw(sender({ profileStyle: 'sun' }), {}, false);
    expect(avatar(row)?.title).toBe('Quyosh avatar statusi');
    expect(avatar(row)?.querySelector('img.avatar-status-art')).not.toBeNull();
  });

  it('leaves a compact row its time instead of an avatar', () => {
    const { row } = draw(sender(), { compact: true }, false);
    expect(avatar(row)).toBeNull();
    expect(row.querySelector('.message-side-time')).not.toBeNull();
    expect(
      row.querySelector<HTMLElement>('.message-avatar-cell')?.dataset.avatarColor,
    ).toBeUndefined();
  });

  // A grouped row has no sender line, where the mark is on a first row.
  it.each([
    ['a first row', false, true, 1],
    ['a grouped row', true, true, 1],
    ['an unedited grouped row', true, false, 0],
  ])('marks %s as edited when it was', (_case, compact, isEdited, marks) => {
    const { row } = draw({ ...sender(), isEdited }, { compact }, false);
    expect(within(row).queryAllByText('tahrirlangan')).toHaveLength(marks);
  });
});

describe('MessageItem: system lines', () => {
  it.each([
    ['member.joined', "Suhbatga yangi a'zo qo'shildi"],
    ['member.added', "Suhbatga a'zo qo'shildi"],
    ['member.left', "A'zo suhbatni tark etdi"],
    ['member.removed', "A'zo suhbatdan chiqarildi"],
    ['owner.changed', "Suhbat egasi o'zgardi"],
    ['thread.status', 'Suhbat holati yangilandi'],
    ['toString', 'Suhbat yangilandi'],
    ['something.new', 'Suhbat yangilandi'],
  ])('reads "%s" as "%s"', (event, text) => {
    expect(systemMessageText({ system: { event } })).toBe(text);
  });

  it('reads a missing event as "Suhbat yangilandi" and draws a line without actions', () => {
    expect(systemMessageText({ system: null })).toBe('Suhbat yangilandi');
    const onHighlightReady = vi.fn();
    const { row } = draw(
      { type: 'SYSTEM', system: { event: 'member.left' } },
      { highlighted: true, onHighlightReady },
    );
    expect(row).toHaveClass('system-message', 'message-row-highlighted');
    expect(row).toHaveAttribute('tabindex', '-1');
    expect(row.querySelector('button')).toBeNull();
    expect(onHighlightReady).toHaveBeenCalledWith(row);
  });
});

describe('messageBubbleClasses', () => {
  const image = mediaJson();
  const video = mediaJson({ id: 'a2', kind: 'VIDEO' });
  const reply = { id: 'm0', seq: '41', body: 'Salom', isDeleted: false, sender: null };
  it.each([
    { name: 'a text', fields: {}, editing: false, classes: 'message-bubble' },
    {
      name: 'only images',
      fields: { body: null, attachments: [image, image] },
      editing: false,
      classes: 'message-bubble message-bubble-media',
    },
    {
      name: 'a single image with a reply',
      fields: { body: null, attachments: [image], replyTo: reply },
      editing: false,
      classes: 'message-bubble',
    },
    {
      name: 'an image and a video',
      fields: { body: null, attachments: [image, video] },
      editing: false,
      classes: 'message-bubble',
    },
    {
      name: 'a deleted message',
      fields: { isDeleted: true },
      editing: false,
      classes: 'message-bubble message-bubble-deleted',
    },
    {
      name: 'one emoji',
      fields: { body: '🎉' },
      editing: false,
      classes: 'message-bubble message-bubble-emoji',
    },
    {
      name: 'one emoji being edited',
      fields: { body: '🎉' },
      editing: true,
      classes: 'message-bubble',
    },
  ])('$name: $classes', ({ fields, editing, classes }) => {
    expect(messageBubbleClasses(message(fields), editing)).toBe(classes);
  });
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

  it('disables every reaction control while one is pending', async () => {
    service.answer(() => pending());
    const { row } = draw({ reactions: [{ emoji: '🔥', count: 1, reacted: false }] });
    fireEvent.click(screen.getByRole('button', { name: '🎉 reaksiyasi' }));
    await waitFor(() => {
      expect(screen.getByRole('button', { name: '🎉 reaksiyasi' })).toBeDisabled();
    });
    const controls = new Set([
      ...row.querySelectorAll('.reaction-row button, .message-quick-reaction'),
      ...screen.getAllByRole('button', { name: "Reaksiya qo'shish" }),
    ]);
    expect(controls.size).toBe(7);
    for (const control of controls) expect(control).toBeDisabled();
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
    const { editor, row } = openEditor();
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
    draw();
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

describe('MessageItem: toolbar placement', () => {
  it.each([
    { name: 'near the top of its list', top: 20, inside: true },
    { name: 'lower in its list', top: 32, inside: false },
  ])('puts the toolbar inside a row $name', ({ top, inside }) => {
    const { container } = renderWithQueries(
      <div className="message-virtuoso">
        <MessageItem
          message={message()}
          own
          compact={false}
          endsGroup
          onReply={vi.fn()}
          onThread={vi.fn()}
        />
      </div>,
    );
    const list = container.querySelector('.message-virtuoso') as HTMLElement;
    const row = container.querySelector('[data-message-id]') as HTMLElement;
    vi.spyOn(list, 'getBoundingClientRect').mockReturnValue(new DOMRect(0, 100, 400, 600));
    vi.spyOn(row, 'getBoundingClientRect').mockReturnValue(new DOMRect(0, 100 + top, 400, 60));
    act(() => {
      row.focus();
    });
    expect(row.hasAttribute('data-toolbar-inside')).toBe(inside);
  });
});

describe('MessageItem: entering', () => {
  it.each([
    { name: 'sent a moment ago', age: 5_999, entering: true },
    { name: 'sent earlier', age: 6_000, entering: false },
  ])('plays the entrance for a message $name', ({ age, entering }) => {
    vi.useFakeTimers({ now: SENT_AT + age, toFake: ['Date'] });
    const { row } = draw();
    expect(row.classList.contains('message-row-entering')).toBe(entering);
  });
});

describe('MessageItem: when the toolbar is drawn', () => {
  const TOOLBAR = '.message-hover-actions';
  beforeEach(() => {
    // A pointer press ends moving by Tab, which an earlier case may have begun.
    fireEvent.pointerDown(document.body);
  });

  it.each([
    { name: 'not for a row nobody entered', act: () => undefined, drawn: false },
    {
      name: 'once the pointer enters',
      act: (row: HTMLElement) => fireEvent.pointerEnter(row),
      drawn: true,
    },
    {
      name: 'once the row gets the focus',
      act: (row: HTMLElement) => fireEvent.focus(row),
      drawn: true,
    },
    {
      name: 'while the reader moves by Tab',
      act: () => fireEvent.keyDown(document.body, { key: 'Tab' }),
      drawn: true,
    },
    {
      name: 'not after a pointer press ended moving by Tab',
      act: () => {
        fireEvent.keyDown(document.body, { key: 'Tab' });
        fireEvent.pointerDown(document.body);
      },
      drawn: false,
    },
  ])('$name', ({ act: reach, drawn }) => {
    const { row } = draw(OTHERS, {}, false);
    reach(row);
    expect(row.querySelector(TOOLBAR) !== null).toBe(drawn);
  });

  it("keeps an editable row's toolbar drawn, for the composer's Arrow-Up to press its edit button", () => {
    vi.useFakeTimers({ now: SENT_AT + 60_000, toFake: ['Date'] });
    const { row } = draw({}, {}, false);
    expect(row.querySelector('[data-edit-trigger]')).toHaveAccessibleName('Tahrirlash');
  });

  it('keeps a row that was entered drawn after a pointer press elsewhere', () => {
    const { row } = draw(OTHERS, {}, false);
    fireEvent.keyDown(document.body, { key: 'Tab' });
    fireEvent.focus(row);
    fireEvent.pointerDown(document.body);
    expect(row.querySelector(TOOLBAR)).not.toBeNull();
  });

  it("reaches the row above's last action with Shift+Tab, as when every row had its toolbar", async () => {
    const user = userEvent.setup();
    const rows = renderWithQueries(
      <>
        {['m1', 'm2'].map((id) => (
          <MessageItem
            key={id}
            message={message({ id, ...OTHERS })}
            own={false}
            compact={false}
            endsGroup
            onReply={vi.fn()}
            onThread={vi.fn()}
          />
        ))}
      </>,
    ).container.querySelectorAll<HTMLElement>('[data-message-id]');
    act(() => {
      rows[1]?.focus();
    });
    await user.tab({ shift: true });
    expect(document.activeElement).toHaveAttribute('id', 'message-actions-m1');
    await user.tab({ shift: true });
    expect(document.activeElement).toHaveAccessibleName('Tarmoqda javob berish');
  });
});
