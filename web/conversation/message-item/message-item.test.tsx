// A message row: what it shows, the sender's avatar, system lines, its bubble's classes and its
// entrance.
import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { userSummaryJson } from '../../service/types/fixtures.test-support';
import { mediaJson, message } from '../cards/cards.test-support';
import { messageBubbleClasses } from './message-item';
import {
  draw,
  OTHERS,
  SENT_AT,
  setUpMessageItemTests,
  toolbarLabels,
} from './message-item.test-support';
import { systemMessageText } from './system-message-text';

setUpMessageItemTests();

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
    // A picture of its own: one that loaded before is drawn at once, with no wait to watch.
    const { row } = draw(sender({ avatarUrl: `https://cdn.example/${event}.jpg` }), {}, false);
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
