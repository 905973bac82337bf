import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  ConversationActionConfirmation,
  type ConversationActionConfirmationProps,
} from './conversation-action-confirmation';
import { installDialogSupport } from './dialog.test-support';

beforeAll(installDialogSupport);
afterEach(cleanup);

type Overrides = Partial<Omit<ConversationActionConfirmationProps, 'onClose'>>;

/** An owner with an opener button that mounts the confirmation until it reports closing. */
function Owner({ overrides, onClosed }: { overrides: Overrides; onClosed?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        onClick={() => {
          setOpen(true);
        }}
      >
        Ochish
      </button>
      {open ? (
        <ConversationActionConfirmation
          kind="leave"
          name="Oila"
          prompt="Suhbatni tark etasizmi?"
          busy={false}
          onConfirm={() => undefined}
          {...overrides}
          onClose={() => {
            setOpen(false);
            onClosed?.();
          }}
        />
      ) : null}
    </>
  );
}

async function openConfirmation(overrides: Overrides = {}, onClosed?: () => void) {
  const user = userEvent.setup();
  render(<Owner overrides={overrides} onClosed={onClosed} />);
  const opener = screen.getByRole('button', { name: 'Ochish' });
  await user.click(opener);
  return { user, opener, dialog: screen.getByRole('dialog') };
}

describe('ConversationActionConfirmation', () => {
  it('moves focus to the cancel button on open and back to the opener on close', async () => {
    const { user, opener, dialog } = await openConfirmation();

    expect(dialog).toHaveAttribute('open');
    expect(dialog).toHaveAccessibleName('Suhbatni tark etish');
    expect(dialog).toHaveAccessibleDescription(/Oila\s*Suhbatni tark etasizmi\?/);
    expect(screen.getByRole('button', { name: 'Bekor qilish' })).toHaveFocus();

    await user.click(screen.getByRole('button', { name: 'Bekor qilish' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(opener).toHaveFocus();
  });

  it.each([
    ['leave', 'Suhbatni tark etish'],
    ['clear', 'Tarixni tozalash'],
    ['remove-member', "A'zoni olib tashlash"],
    ['delete-message', "Xabarni o'chirish"],
    ['decline', "So'rovni rad etish"],
  ] as const)('titles the %s confirmation and its button "%s"', async (kind, title) => {
    await openConfirmation({ kind });
    expect(screen.getByRole('heading', { name: title })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: title })).toBeEnabled();
  });

  it('keeps the confirm button disabled while busy and tells the user to wait', async () => {
    await openConfirmation({ busy: true });
    expect(screen.getByRole('button', { name: 'Bajarilmoqda…' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Yopish' })).toBeEnabled();
    expect(screen.getByRole('status')).toHaveTextContent(
      'Bajarilmoqda… Natija suhbatda saqlanadi.',
    );
  });

  it('cannot be confirmed when the action became unavailable', async () => {
    await openConfirmation({ unavailable: true, error: "Huquqlar o'zgardi" });
    expect(screen.getByRole('button', { name: 'Qayta urinish' })).toBeDisabled();
  });

  it('shows a failure as an alert and offers a retry', async () => {
    await openConfirmation({ error: 'Tarmoq mavjud emas' });
    expect(screen.getByRole('alert')).toHaveTextContent('Tarmoq mavjud emas');
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Qayta urinish' })).toBeEnabled();
  });

  it('moves focus to cancel before confirming and hands the owner its close', async () => {
    let closeDialog: (() => void) | undefined;
    const onClosed = vi.fn();
    const { user } = await openConfirmation(
      {
        onConfirm: (close) => {
          expect(screen.getByRole('button', { name: 'Bekor qilish' })).toHaveFocus();
          closeDialog = close;
        },
      },
      onClosed,
    );

    await user.click(screen.getByRole('button', { name: 'Suhbatni tark etish' }));
    expect(closeDialog).toBeDefined();
    expect(onClosed).not.toHaveBeenCalled();

    await act(async () => {
      closeDialog?.();
      closeDialog?.();
      await Promise.resolve();
    });
    expect(onClosed).toHaveBeenCalledTimes(1);
  });

  it('closes on Escape even while busy and keeps the key from the page behind', async () => {
    const behind = vi.fn();
    document.addEventListener('keydown', behind);
    try {
      const onClosed = vi.fn();
      const { user, opener } = await openConfirmation({ busy: true }, onClosed);
      await user.keyboard('{Escape}');
      expect(onClosed).toHaveBeenCalledTimes(1);
      expect(behind).not.toHaveBeenCalled();
      expect(opener).toHaveFocus();
    } finally {
      document.removeEventListener('keydown', behind);
    }
  });
});
