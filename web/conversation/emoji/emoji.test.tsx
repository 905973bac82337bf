import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EmojiButton } from './emoji-button';
import { EMOJI_CATEGORIES, searchEmoji } from './emoji-categories';
import { EmojiPickerPanel } from './emoji-picker-panel';
import { ReactionPicker } from './reaction-picker';
import { readRecentEmoji, RECENT_EMOJI_KEY, rememberRecentEmoji } from './recent-emoji';

afterEach(() => {
  cleanup();
  window.localStorage.clear();
  vi.restoreAllMocks();
});

describe('EMOJI_CATEGORIES', () => {
  it('holds 60 distinct emoji in four categories, with the variation selector where it belongs', () => {
    expect(EMOJI_CATEGORIES.map((category) => [category.title, category.emoji.length])).toEqual([
      ['Yuzlar', 20],
      ["Qo'llar", 12],
      ['Belgilar', 16],
      ['Ish', 12],
    ]);
    const all = EMOJI_CATEGORIES.flatMap((category) => category.emoji.map((entry) => entry.emoji));
    expect(new Set(all).size).toBe(60);
    const withSelector = all.filter((emoji) => emoji.includes('\u{FE0F}'));
    expect(withSelector).toEqual(['\u{270C}\u{FE0F}', '\u{2764}\u{FE0F}', '\u{1F37D}\u{FE0F}']);
    for (const emoji of all.filter((text) => !text.includes('\u{FE0F}'))) {
      expect(emoji.codePointAt(0)?.toString(16).length).toBeGreaterThan(3);
      expect(String.fromCodePoint(emoji.codePointAt(0) ?? 0)).toBe(emoji);
    }
  });
});

describe('searchEmoji', () => {
  it.each([
    { search: 'yurak', found: ['❤️', '💜', '💙', '💚'] },
    { search: 'YURAK', found: ['❤️', '💜', '💙', '💚'] },
    { search: '  Yurak ', found: ['❤️', '💜', '💙', '💚'] },
    { search: "G'", found: ['😭', '🚀', '💡', '🏆', '📞'] },
    { search: 'xyz', found: [] },
  ])('"$search" finds $found', ({ search, found }) => {
    expect(searchEmoji(search).map((entry) => entry.emoji)).toEqual(found);
  });
});

describe('the recent emoji list', () => {
  it.each([
    { name: 'nothing stored', stored: null, recent: [] },
    { name: 'an object', stored: '{"0":"👍"}', recent: [] },
    { name: 'text that is not JSON', stored: '👍,❤️', recent: [] },
    {
      name: 'a foreign entry among known ones',
      stored: '["👍","🦄",7,"❤️"]',
      recent: ['👍', '❤️'],
    },
    { name: 'the heart without its selector', stored: '["\u2764"]', recent: [] },
  ])('reads $name as $recent', ({ stored, recent }) => {
    if (stored !== null) window.localStorage.setItem(RECENT_EMOJI_KEY, stored);
    expect(readRecentEmoji()).toEqual(recent);
  });

  it.each([
    { name: 'a new pick goes first', before: ['👍', '❤️'], pick: '🎉', after: ['🎉', '👍', '❤️'] },
    {
      name: 'a known pick moves to the front',
      before: ['👍', '❤️', '🎉'],
      pick: '🎉',
      after: ['🎉', '👍', '❤️'],
    },
    {
      name: 'a ninth pick pushes the oldest out',
      before: ['😀', '😄', '😊', '😂', '🤣', '😍', '🥰', '😘'],
      pick: '👍',
      after: ['👍', '😀', '😄', '😊', '😂', '🤣', '😍', '🥰'],
    },
  ])('$name', ({ before, pick, after }) => {
    expect(rememberRecentEmoji(pick, before)).toEqual(after);
    expect(readRecentEmoji()).toEqual(after);
  });

  it('ignores a storage that refuses writes', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(rememberRecentEmoji('👍', [])).toEqual(['👍']);
  });
});

describe('EmojiPickerPanel', () => {
  it('shows the recent section first, then the four categories', () => {
    window.localStorage.setItem(RECENT_EMOJI_KEY, '["🔥","👍"]');
    render(<EmojiPickerPanel heading="Reaksiya" onSelect={() => undefined} />);
    const titles = screen
      .getAllByRole('heading', { level: 3 })
      .map((heading) => heading.textContent);
    expect(titles).toEqual(["So'nggi", 'Yuzlar', "Qo'llar", 'Belgilar', 'Ish']);
    const recent = screen.getByRole('region', { name: "So'nggi" });
    expect(
      within(recent)
        .getAllByRole('button')
        .map((button) => button.title),
    ).toEqual(['Olov', "Ma'qul"]);
  });

  it('searches in lower case and says when nothing is found', () => {
    render(<EmojiPickerPanel heading="Emoji" onSelect={() => undefined} />);
    const search = screen.getByRole('searchbox', { name: 'Emoji qidirish' });
    expect(search).toHaveAttribute('placeholder', 'Qidirish');
    fireEvent.change(search, { target: { value: 'YURAK' } });
    expect(screen.queryAllByRole('heading', { level: 3 })).toEqual([]);
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual([
      '❤️',
      '💜',
      '💙',
      '💚',
    ]);
    fireEvent.change(search, { target: { value: 'xyz' } });
    expect(screen.getByRole('status')).toHaveTextContent('Emoji topilmadi');
  });

  it('stores the pick at the front of the list read when it opened, then hands it over', () => {
    window.localStorage.setItem(RECENT_EMOJI_KEY, '["👍","🎉"]');
    const onSelect = vi.fn();
    render(<EmojiPickerPanel heading="Emoji" onSelect={onSelect} />);
    fireEvent.click(screen.getAllByRole('button', { name: 'Tabrik' })[0] as HTMLElement);
    expect(onSelect).toHaveBeenCalledWith('🎉');
    expect(readRecentEmoji()).toEqual(['🎉', '👍']);
  });
});

describe('the picker popovers', () => {
  it('ReactionPicker opens its surface, and a pick closes it and selects at once', () => {
    const onSelect = vi.fn();
    render(<ReactionPicker chip onSelect={onSelect} />);
    const trigger = screen.getByRole('button', { name: "Reaksiya qo'shish" });
    expect(trigger).toHaveClass('reaction-add-chip');
    fireEvent.click(trigger);
    const surface = screen.getByRole('dialog', { name: 'Reaksiya tanlash' });
    expect(within(surface).getByRole('heading', { level: 2 })).toHaveTextContent('Reaksiya');
    fireEvent.click(within(surface).getByRole('button', { name: 'Olov' }));
    expect(onSelect).toHaveBeenCalledWith('🔥');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('ReactionPicker is made unavailable by its owner, keeping its focus', () => {
    render(<ReactionPicker disabled onSelect={() => undefined} />);
    const trigger = screen.getByRole('button', { name: "Reaksiya qo'shish" });
    expect(trigger).toHaveAttribute('aria-disabled', 'true');
    trigger.focus();
    fireEvent.click(trigger);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(trigger).toHaveFocus();
  });

  it('EmojiButton hands the pick over at the next frame', () => {
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => {
      frames.push(callback);
      return frames.length;
    });
    const onSelect = vi.fn();
    render(<EmojiButton onSelect={onSelect} />);
    fireEvent.click(screen.getByRole('button', { name: "Emoji qo'shish" }));
    const surface = screen.getByRole('dialog', { name: 'Emoji tanlash' });
    fireEvent.click(within(surface).getByRole('button', { name: 'Salom' }));
    expect(onSelect).not.toHaveBeenCalled();
    act(() => {
      for (const frame of frames.splice(0)) frame(0);
    });
    expect(onSelect).toHaveBeenCalledWith('👋');
  });
});
