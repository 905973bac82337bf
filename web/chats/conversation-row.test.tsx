import { FluentProvider } from '@fluentui/react-components';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Conversation } from '../service/types';
import { LIGHT_THEME } from '../app/root/themes';
import { forgetLoadedPictures } from '../kit/avatars/flat-avatar';
import { ConversationRow, MUTED_LABEL } from './conversation-row';
import { chat, user } from './fixtures.test-support';

const PICTURE = 'https://cdn.example/a.jpg';
const THIRD_PICTURE = 'https://cdn.example/c.jpg';
const OTHER_PICTURE = 'https://cdn.example/b.jpg';

function dm(avatarUrl: string | null, profileStyle?: string): Conversation {
  return chat({
    id: 'c-dm',
    type: 'DM',
    title: null,
    counterpart: { ...user('u2', 'Gulnora Saidova'), avatarUrl, profileStyle },
  });
}

function renderRow(conversation: Conversation) {
  const props = { selected: false, onSelect: () => undefined, onMenu: () => undefined };
  const view = render(
    <FluentProvider theme={LIGHT_THEME}>
      <ConversationRow conversation={conversation} {...props} />
    </FluentProvider>,
  );
  return {
    rerender: (next: Conversation) => {
      view.rerender(
        <FluentProvider theme={LIGHT_THEME}>
          <ConversationRow conversation={next} {...props} />
        </FluentProvider>,
      );
    },
  };
}

function avatar(): HTMLElement {
  const element = document.querySelector<HTMLElement>('.conversation-row-avatar');
  if (element === null) throw new Error('no avatar');
  return element;
}

function picture(): HTMLImageElement | null {
  return document.querySelector<HTMLImageElement>('.flat-avatar-image');
}

afterEach(() => {
  cleanup();
  forgetLoadedPictures();
});

describe('ConversationRow avatar', () => {
  it('draws the initials in the colour slot of the title, with no picture to wait for', () => {
    renderRow(dm(null));
    expect(avatar().dataset.initials).toBe('GS');
    expect(avatar().dataset.image).toBeUndefined();
    expect(picture()).toBeNull();
    const row = screen.getByRole('button', { name: /Gulnora Saidova/ });
    expect(row.dataset.avatarColor).toMatch(/^[0-5]$/);
  });

  it.each([
    { event: 'load', image: 'loaded', shown: true },
    { event: 'error', image: undefined, shown: false },
  ] as const)('a picture that fires $event', ({ event, image, shown }) => {
    renderRow(dm(PICTURE));
    const loading = picture();
    expect(avatar().dataset.image).toBe('loading');
    expect(loading?.hidden).toBe(true);
    if (loading === null) return;
    if (event === 'load') fireEvent.load(loading);
    else fireEvent.error(loading);
    expect(avatar().dataset.image).toBe(image);
    // A failed picture leaves the initials alone, without a broken image over them.
    expect(picture() !== null && !picture()?.hidden).toBe(shown);
  });

  it('waits again for a new picture after the last one loaded or failed', () => {
    const view = renderRow(dm(PICTURE));
    const first = picture();
    if (first !== null) fireEvent.load(first);
    view.rerender(dm(OTHER_PICTURE));
    expect(avatar().dataset.image).toBe('loading');
    expect(picture()?.getAttribute('src')).toBe(OTHER_PICTURE);
    expect(picture()?.hidden).toBe(true);

    const second = picture();
    if (second !== null) fireEvent.error(second);
    view.rerender(dm(THIRD_PICTURE));
    expect(avatar().dataset.image).toBe('loading');
    expect(picture()?.getAttribute('src')).toBe(THIRD_PICTURE);
  });

  it('draws a picture that loaded before at once, in a row mounted again', () => {
    renderRow(dm(PICTURE));
    const first = picture();
    if (first !== null) fireEvent.load(first);
    cleanup();

    renderRow(dm(PICTURE));
    expect(avatar().dataset.image).toBe('loaded');
    expect(picture()?.hidden).toBe(false);
    expect(picture()?.getAttribute('decoding')).toBe('async');
  });

  it('puts the profile style at the corner and names it', () => {
    renderRow(dm(null, 'sun'));
    expect(avatar().title).toBe('Quyosh avatar statusi');
    expect(avatar().querySelector('img.avatar-status-art')).not.toBeNull();
  });
});

describe('ConversationRow time', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('reads "Kecha" for the evening\'s last message once the clock passes midnight', () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 15, 23, 59, 30) });
    const at = new Date(2026, 11, 15, 23, 5).toISOString();
    const base = chat();
    const lastMessage = base.lastMessage === null ? null : { ...base.lastMessage, at };
    renderRow(chat({ lastMessage }));
    const time = () => document.querySelector('.conversation-row-time')?.textContent;
    expect(time()).toBe('23:05');
    act(() => {
      vi.advanceTimersByTime(60_000);
    });
    expect(time()).toBe('Kecha');
  });
});

describe('ConversationRow muted mark', () => {
  // Whether a mute until a later time still holds depends on the hour.
  beforeEach(() => {
    vi.useFakeTimers({ now: Date.parse('2026-12-17T12:00:00Z'), toFake: ['Date'] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each<[string, Partial<Conversation['viewer']>, boolean]>([
    ['notifications on', {}, false],
    ['notifications off', { notifyLevel: 'NONE' }, true],
    ['muted until later', { mutedUntil: '2026-12-17T13:00:00Z' }, true],
    ['a mute that has run out', { mutedUntil: '2026-12-17T11:00:00Z' }, false],
  ])('%s', (_, viewer, muted) => {
    renderRow(chat({ viewer }));
    expect(screen.queryByLabelText(MUTED_LABEL) !== null).toBe(muted);
  });
});
