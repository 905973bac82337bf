import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useLayoutEffect, useRef, type KeyboardEvent } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { closeDialogsOnEscape } from './dialog-escape';
import { installDialogSupport } from './dialog.test-support';

beforeAll(() => {
  installDialogSupport();
  closeDialogsOnEscape(document);
});

afterEach(cleanup);

interface Owner {
  readonly onCancel?: (event: React.SyntheticEvent<HTMLDialogElement>) => void;
  readonly onKeyDown?: (event: KeyboardEvent<HTMLDialogElement>) => void;
  readonly onClose?: () => void;
}

function SearchDialog({ onCancel, onKeyDown, onClose }: Owner) {
  const ref = useRef<HTMLDialogElement>(null);
  useLayoutEffect(() => {
    ref.current?.showModal();
  }, []);
  return (
    <dialog
      ref={ref}
      aria-label="Yangi suhbat"
      onCancel={onCancel}
      onKeyDown={onKeyDown}
      onClose={onClose}
    >
      <input type="search" aria-label="Qidirish" />
      <button type="button">Yopish</button>
    </dialog>
  );
}

const dialog = () => screen.getByRole<HTMLDialogElement>('dialog', { hidden: true });

describe('Escape in a dialog', () => {
  it.each(['searchbox', 'button'])('closes the dialog from its %s', (role) => {
    const onClose = vi.fn();
    render(<SearchDialog onClose={onClose} />);
    fireEvent.keyDown(screen.getByRole(role, { hidden: true }), { key: 'Escape' });
    expect(dialog().open).toBe(false);
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('lets the owner hear the cancel and close the dialog its own way', () => {
    const onCancel = vi.fn((event: React.SyntheticEvent<HTMLDialogElement>) => {
      event.preventDefault();
    });
    render(<SearchDialog onCancel={onCancel} />);
    fireEvent.keyDown(screen.getByRole('searchbox', { hidden: true }), { key: 'Escape' });
    expect(onCancel).toHaveBeenCalledOnce();
    expect(dialog().open).toBe(true);
  });

  it('leaves an Escape the dialog has handled itself alone', () => {
    const onCancel = vi.fn();
    const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
      if (event.key === 'Escape') event.preventDefault();
    };
    render(<SearchDialog onCancel={onCancel} onKeyDown={onKeyDown} />);
    fireEvent.keyDown(screen.getByRole('searchbox', { hidden: true }), { key: 'Escape' });
    expect(onCancel).not.toHaveBeenCalled();
    expect(dialog().open).toBe(true);
  });

  it.each([
    ['another key', { key: 'Enter' }],
    ['Escape while composing text', { key: 'Escape', isComposing: true }],
  ])('ignores %s', (_case, init) => {
    render(<SearchDialog />);
    fireEvent.keyDown(screen.getByRole('searchbox', { hidden: true }), init);
    expect(dialog().open).toBe(true);
  });
});
