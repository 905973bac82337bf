// Where a message row's toolbar goes and when it is drawn.
import { act, fireEvent } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { message, renderWithQueries } from '../cards/cards.test-support';
import { MessageItem } from './message-item';
import { draw, OTHERS, SENT_AT, setUpMessageItemTests } from './message-item.test-support';

setUpMessageItemTests();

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
