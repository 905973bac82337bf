import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { TypingIndicator } from './typing-indicator';
import { setTypingUser, typingStore } from './typing-store';

afterEach(() => {
  cleanup();
  typingStore.setState({ byConversation: new Map() }, true);
});

describe('TypingIndicator', () => {
  it('draws nothing while nobody types, then the label with the dots', () => {
    const { container } = render(<TypingIndicator conversationId="c-oila" />);
    expect(container).toBeEmptyDOMElement();
    act(() => {
      setTypingUser('c-oila', 'u-jasur', 'Jasur');
      setTypingUser('c-dilnoza', 'u-dilnoza', 'Dilnoza');
    });
    expect(screen.getByRole('status')).toHaveTextContent('Jasur yozmoqda');
    expect(container.querySelector('svg.typing-dots')).toHaveAttribute('aria-hidden', 'true');
    act(() => {
      setTypingUser('c-oila', 'u-jasur', null);
    });
    expect(container).toBeEmptyDOMElement();
  });

  it('isolates each name, so a right-to-left override in one cannot reorder the line', () => {
    const override = 'Ali\u202Efdp.exe';
    act(() => {
      setTypingUser('c-oila', 'u-ali', override);
      setTypingUser('c-oila', 'u-vali', 'Vali');
    });
    render(<TypingIndicator conversationId="c-oila" />);
    const line = screen.getByRole('status');
    expect(line).toHaveTextContent(`${override} va Vali yozmoqda`);
    expect([...line.querySelectorAll('bdi')].map((name) => name.textContent)).toEqual([
      override,
      'Vali',
    ]);
  });
});
