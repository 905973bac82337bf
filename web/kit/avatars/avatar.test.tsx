import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Avatar } from './avatar';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const root = (container: HTMLElement) => {
  const element = container.querySelector('.avatar-wrap');
  if (!element) throw new Error('no avatar rendered');
  return element;
};
const image = (container: HTMLElement) => container.querySelector('.avatar-image');
const fallback = (container: HTMLElement) => container.querySelector('.avatar-fallback');

describe('Avatar', () => {
  it('shows the initials at once without a picture', () => {
    const { container } = render(<Avatar name="Aziz Karimov" size="lg" />);
    expect(fallback(container)).toHaveTextContent('AK');
    expect(root(container)).toHaveClass('avatar-wrap', 'avatar-lg');
    expect(root(container)).toHaveAttribute('data-avatar-color');
    // Nothing to wait for, so no timer: lists mount many avatars at a time.
    expect(vi.getTimerCount()).toBe(0);
  });

  it('still waits for a picture that comes after none', () => {
    const { container, rerender } = render(<Avatar name="Aziz" />);
    rerender(<Avatar name="Aziz" src="https://media.tavlo.uz/a.png" />);
    expect(fallback(container)).toBeNull();
    act(() => {
      vi.advanceTimersByTime(100);
    });
    expect(fallback(container)).toHaveTextContent('A');
  });

  it('waits 100 ms for a picture before showing the initials', () => {
    const { container } = render(<Avatar name="Aziz" src="https://media.tavlo.uz/a.png" />);
    expect(image(container)).not.toBeVisible();
    expect(fallback(container)).toBeNull();

    act(() => {
      vi.advanceTimersByTime(99);
    });
    expect(fallback(container)).toBeNull();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(fallback(container)).toHaveTextContent('A');
  });

  it('shows a picture that loaded in time without flashing the initials', () => {
    const { container } = render(<Avatar name="Aziz" src="https://media.tavlo.uz/a.png" />);
    const picture = image(container);
    if (!picture) throw new Error('no image');
    fireEvent.load(picture);
    act(() => {
      vi.advanceTimersByTime(500);
    });
    expect(picture).toBeVisible();
    expect(picture).toHaveAttribute('alt', '');
    expect(fallback(container)).toBeNull();
  });

  it('falls back to the initials when the picture fails, and tries a new source afresh', () => {
    const { container, rerender } = render(
      <Avatar name="Aziz" src="https://media.tavlo.uz/bad.png" />,
    );
    const broken = image(container);
    if (!broken) throw new Error('no image');
    fireEvent.error(broken);
    expect(image(container)).toBeNull();
    expect(fallback(container)).toHaveTextContent('A');

    rerender(<Avatar name="Aziz" src="https://media.tavlo.uz/good.png" />);
    expect(image(container)).toHaveAttribute('src', 'https://media.tavlo.uz/good.png');
    expect(fallback(container)).toBeNull();
  });

  it('draws the profile style at the corner with its label as the tooltip', () => {
    const { container } = render(<Avatar name="Aziz" profileStyle="sun" />);
    expect(root(container)).toHaveClass('avatar-with-status');
    expect(root(container)).toHaveAttribute('title', 'Quyosh avatar statusi');
    const art = container.querySelector('.avatar-status-art');
    expect(art).toHaveAttribute('aria-hidden', 'true');
    expect(art?.getAttribute('src')).toMatch(/sun\.png/);
  });

  it.each([['volcano'], ['../sun'], [null]])('draws no style for %j', (profileStyle) => {
    const { container } = render(<Avatar name="Aziz" profileStyle={profileStyle} />);
    expect(root(container)).not.toHaveClass('avatar-with-status');
    expect(root(container)).not.toHaveAttribute('title');
    expect(container.querySelector('.avatar-status-art')).toBeNull();
  });

  it('marks a person online with a named dot', () => {
    const { rerender } = render(<Avatar name="Aziz" online />);
    expect(screen.getByRole('img', { name: 'Onlayn' })).toHaveClass('avatar-presence');
    rerender(<Avatar name="Aziz" online={false} />);
    expect(screen.queryByRole('img', { name: 'Onlayn' })).not.toBeInTheDocument();
  });

  it('gives the same name the same colour slot every time', () => {
    const first = render(<Avatar name="Madina Sobirova" />);
    const slot = root(first.container).getAttribute('data-avatar-color');
    first.unmount();
    const second = render(<Avatar name="Madina Sobirova" />);
    expect(root(second.container).getAttribute('data-avatar-color')).toBe(slot);
    expect(['0', '1', '2', '3', '4', '5']).toContain(slot);
  });
});
