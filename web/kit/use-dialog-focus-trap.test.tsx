import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useRef, type ReactNode } from 'react';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { installDialogSupport, installLayoutBoxes } from './dialog.test-support';
import { useDialogFocusTrap } from './use-dialog-focus-trap';

let restoreLayout: () => void = () => undefined;
beforeAll(() => {
  installDialogSupport();
  restoreLayout = installLayoutBoxes();
});
afterAll(() => {
  restoreLayout();
});
afterEach(cleanup);

function Trapped({ children, enabled = true }: { children?: ReactNode; enabled?: boolean }) {
  const ref = useRef<HTMLDialogElement>(null);
  useDialogFocusTrap(ref, enabled);
  return (
    <>
      <button type="button">Orqada</button>
      <dialog ref={ref} open aria-label="Sinov">
        {children}
      </dialog>
    </>
  );
}

const button = (name: string) => screen.getByRole('button', { name });

describe('useDialogFocusTrap', () => {
  it('wraps Tab from the last candidate to the first and Shift+Tab back', async () => {
    const user = userEvent.setup();
    render(
      <Trapped>
        <button type="button">Birinchi</button>
        <button type="button" disabled>
          O'chiq
        </button>
        <button type="button" tabIndex={-1}>
          Dasturiy
        </button>
        <span hidden>
          <button type="button">Yashirin</button>
        </span>
        <div inert>
          <button type="button">Faolsiz</button>
        </div>
        <button type="button" style={{ display: 'none' }}>
          Ko'rinmas
        </button>
        <button type="button" style={{ visibility: 'hidden' }}>
          Shaffof
        </button>
        <button type="button">Oxirgi</button>
      </Trapped>,
    );

    button('Oxirgi').focus();
    await user.tab();
    expect(button('Birinchi')).toHaveFocus();
    await user.tab({ shift: true });
    expect(button('Oxirgi')).toHaveFocus();
  });

  it('sends Shift+Tab on the dialog itself to the last candidate', async () => {
    const user = userEvent.setup();
    render(
      <Trapped>
        <a href="#a">Havola</a>
        <input aria-label="Matn" />
      </Trapped>,
    );
    screen.getByRole('dialog').focus();
    await user.tab({ shift: true });
    expect(screen.getByRole('textbox', { name: 'Matn' })).toHaveFocus();
  });

  it('keeps Tab on the dialog when nothing inside can take focus', async () => {
    const user = userEvent.setup();
    render(
      <Trapped>
        <p>Faqat matn</p>
      </Trapped>,
    );
    const dialog = screen.getByRole('dialog');
    dialog.focus();
    await user.tab();
    expect(dialog).toHaveFocus();
  });

  it('hands the subtree back to the Fluent focus manager afterwards', () => {
    const { rerender } = render(<Trapped />);
    const dialog = screen.getByRole('dialog');
    expect(dialog).toHaveAttribute('data-tabster', '{"uncontrolled":{"completely":true}}');

    rerender(<Trapped enabled={false} />);
    expect(dialog).not.toHaveAttribute('data-tabster');
    expect(dialog).not.toHaveAttribute('tabindex');
  });
});
