import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast, Toaster } from 'sonner';
import { afterEach, describe, expect, it } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  type FakeShell,
  WINDOW_RESIZED_EVENT,
} from '../service/native/fake-shell.test-support';
import { WindowControls } from './window-controls';

const TOAST = "Oyna boshqaruvini bajarib bo'lmadi";
const IS_MAXIMIZED = COMMANDS.window.isMaximized;
const TOGGLE = COMMANDS.window.toggleMaximize;
let shell: FakeShell | undefined;

afterEach(() => {
  // Toasts live in one module-wide queue that a new toaster would replay.
  toast.dismiss();
  cleanup();
  shell?.remove();
  shell = undefined;
});

/** A shell whose window is maximised while `state.maximized` is true. */
function inShell(state = { maximized: false }) {
  const fake = installFakeShell();
  fake.on(IS_MAXIMIZED, () => state.maximized);
  for (const command of [COMMANDS.window.minimize, TOGGLE, COMMANDS.window.close]) {
    fake.on(command, () => null);
  }
  shell = fake;
  return fake;
}

function renderControls() {
  return render(
    <>
      <WindowControls />
      <Toaster />
    </>,
  );
}

const controls = () => screen.getAllByRole('button');

describe('WindowControls', () => {
  it('shows the restore button while the window is maximised and follows resizes', async () => {
    const state = { maximized: true };
    const fake = inShell(state);
    renderControls();

    expect(
      await screen.findByRole('button', { name: "Avvalgi o'lchamga qaytarish" }),
    ).toBeEnabled();
    state.maximized = false;
    act(() => {
      fake.emit(WINDOW_RESIZED_EVENT, null);
    });
    expect(await screen.findByRole('button', { name: 'Kattalashtirish' })).toBeInTheDocument();
    expect(fake.callsOf(IS_MAXIMIZED)).toHaveLength(2);
  });

  it('disables every button while an action runs and toggles only once on a double click', async () => {
    const state = { maximized: false };
    const fake = inShell(state);
    let finishToggle: () => void = () => undefined;
    fake.on(
      TOGGLE,
      () =>
        new Promise<null>((resolve) => {
          finishToggle = () => {
            state.maximized = true;
            resolve(null);
          };
        }),
    );
    const user = userEvent.setup();
    renderControls();
    await waitFor(() => {
      expect(fake.callsOf(IS_MAXIMIZED)).toHaveLength(1);
    });

    // Both clicks land before React renders the disabled state.
    const maximize = screen.getByRole('button', { name: 'Kattalashtirish' });
    act(() => {
      maximize.click();
      maximize.click();
    });
    for (const button of controls()) expect(button).toBeDisabled();
    await user.click(maximize);

    act(() => {
      finishToggle();
    });
    expect(
      await screen.findByRole('button', { name: "Avvalgi o'lchamga qaytarish" }),
    ).toBeEnabled();
    expect(fake.callsOf(TOGGLE)).toHaveLength(1);
    for (const button of controls()) expect(button).toBeEnabled();
  });

  it('sends minimise and close to the window', async () => {
    const fake = inShell();
    const user = userEvent.setup();
    renderControls();

    await user.click(screen.getByRole('button', { name: 'Kichraytirish' }));
    await waitFor(() => {
      expect(screen.getByRole('button', { name: 'Yopish' })).toBeEnabled();
    });
    await user.click(screen.getByRole('button', { name: 'Yopish' }));
    await waitFor(() => {
      expect(fake.callsOf(COMMANDS.window.close).length).toBeGreaterThanOrEqual(1);
    });
    // The close answered and the controls usable again: a second would have gone by then.
    await waitFor(() => {
      for (const button of controls()) expect(button).toBeEnabled();
    });
    expect(fake.callsOf(COMMANDS.window.close)).toHaveLength(1);
    expect(fake.callsOf(COMMANDS.window.minimize)).toHaveLength(1);
  });

  it('reports a failed command with one toast and stays usable', async () => {
    const fake = inShell();
    fake.on(COMMANDS.window.minimize, () => {
      throw new NativeFailure(`Command ${COMMANDS.window.minimize} not allowed by ACL`);
    });
    const user = userEvent.setup();
    renderControls();

    await user.click(screen.getByRole('button', { name: 'Kichraytirish' }));
    expect(await screen.findByText(TOAST)).toBeInTheDocument();
    expect(screen.getAllByText(TOAST)).toHaveLength(1);
    for (const button of controls()) expect(button).toBeEnabled();
  });

  it('reports a failed re-read after a maximise toggle', async () => {
    const fake = inShell();
    const user = userEvent.setup();
    renderControls();
    await waitFor(() => {
      expect(fake.callsOf(IS_MAXIMIZED)).toHaveLength(1);
    });
    fake.on(IS_MAXIMIZED, () => {
      throw new NativeFailure('window not found');
    });

    await user.click(screen.getByRole('button', { name: 'Kattalashtirish' }));
    expect(await screen.findByText(TOAST)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Kattalashtirish' })).toBeEnabled();
  });

  it('does nothing in a plain browser', async () => {
    const user = userEvent.setup();
    renderControls();

    for (const button of controls()) {
      await user.click(button);
      expect(button).toBeEnabled();
    }
    expect(screen.getByRole('button', { name: 'Kattalashtirish' })).toBeInTheDocument();
    expect(screen.queryByText(TOAST)).not.toBeInTheDocument();
  });

  it('stops reading the window state on resizes once it is gone', async () => {
    const fake = inShell();
    const { unmount } = renderControls();
    await waitFor(() => {
      expect(fake.callsOf(IS_MAXIMIZED)).toHaveLength(1);
    });
    unmount();
    fake.emit(WINDOW_RESIZED_EVENT, null);
    expect(fake.callsOf(IS_MAXIMIZED)).toHaveLength(1);
  });
});
