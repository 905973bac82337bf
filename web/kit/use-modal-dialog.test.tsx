import { act, cleanup, render, screen } from '@testing-library/react';
import { useEffect, type ReactNode } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { installDialogSupport } from './dialog.test-support';
import { useModalDialog } from './use-modal-dialog';

beforeAll(installDialogSupport);

/** An animation whose end the test decides. */
function pendingAnimation() {
  let finish: () => void = () => undefined;
  const finished = new Promise<void>((resolve) => {
    finish = resolve;
  });
  return { animation: { finished } as unknown as Animation, finished, finish };
}
afterEach(cleanup);

let closeDialog: (() => void) | undefined;

function Dialog({ onClose, children }: { onClose: () => void; children?: ReactNode }) {
  const { dialogRef, close } = useModalDialog(onClose);
  useEffect(() => {
    closeDialog = close;
  }, [close]);
  return (
    <dialog ref={dialogRef} aria-label="Sinov">
      {children}
    </dialog>
  );
}

function close() {
  if (!closeDialog) throw new Error('no dialog rendered');
  closeDialog();
}

describe('useModalDialog', () => {
  it('opens modally and focuses the first enabled field when nothing is marked', () => {
    render(
      <Dialog onClose={() => undefined}>
        <input type="hidden" name="id" />
        <input aria-label="O'chiq" disabled />
        <textarea aria-label="Izoh" />
      </Dialog>,
    );
    expect(screen.getByRole('dialog')).toHaveAttribute('open');
    expect(screen.getByRole('textbox', { name: 'Izoh' })).toHaveFocus();
  });

  it('prefers the element marked for autofocus', () => {
    render(
      <Dialog onClose={() => undefined}>
        <input aria-label="Nomi" />
        <button type="button" data-dialog-autofocus="">
          Yopish
        </button>
      </Dialog>,
    );
    expect(screen.getByRole('button', { name: 'Yopish' })).toHaveFocus();
  });

  it('waits for the closing animation before reporting, and reports once', async () => {
    const closing = pendingAnimation();
    const onClose = vi.fn();
    render(<Dialog onClose={onClose} />);
    const dialog = screen.getByRole<HTMLDialogElement>('dialog');
    dialog.getAnimations = () => [closing.animation];

    act(() => {
      close();
      close();
    });
    expect(dialog).not.toHaveAttribute('open');
    await act(async () => {
      await Promise.resolve();
    });
    expect(onClose).not.toHaveBeenCalled();

    await act(async () => {
      closing.finish();
      await closing.finished;
    });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('counts a cancelled closing animation as ended', async () => {
    const onClose = vi.fn();
    render(<Dialog onClose={onClose} />);
    const dialog = screen.getByRole<HTMLDialogElement>('dialog');
    const cancelled = Promise.reject(new DOMException('cancelled', 'AbortError'));
    dialog.getAnimations = () => [{ finished: cancelled } as unknown as Animation];

    await act(async () => {
      close();
      await cancelled.catch(() => undefined);
    });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('does not report a close that finishes after the dialog went away', async () => {
    const closing = pendingAnimation();
    const onClose = vi.fn();
    const { unmount } = render(<Dialog onClose={onClose} />);
    const dialog = screen.getByRole<HTMLDialogElement>('dialog');
    dialog.getAnimations = () => [closing.animation];

    act(() => {
      close();
    });
    unmount();
    await act(async () => {
      closing.finish();
      await closing.finished;
    });
    expect(onClose).not.toHaveBeenCalled();
  });

  it('reports a dialog that the browser closed by itself', async () => {
    const onClose = vi.fn();
    render(<Dialog onClose={onClose} />);
    await act(async () => {
      screen.getByRole<HTMLDialogElement>('dialog').close();
      await Promise.resolve();
    });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('gives focus back only when it fell to the page, and not to a removed element', () => {
    const opener = document.createElement('button');
    const other = document.createElement('button');
    document.body.append(opener, other);
    try {
      opener.focus();
      const first = render(<Dialog onClose={() => undefined} />);
      first.unmount();
      expect(opener).toHaveFocus();

      opener.focus();
      const second = render(<Dialog onClose={() => undefined} />);
      other.focus();
      second.unmount();
      expect(other).toHaveFocus();

      opener.focus();
      const third = render(<Dialog onClose={() => undefined} />);
      opener.remove();
      third.unmount();
      expect(document.body).toHaveFocus();
    } finally {
      opener.remove();
      other.remove();
    }
  });
});
