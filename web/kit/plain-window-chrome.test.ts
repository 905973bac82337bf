import { screen, waitFor } from '@testing-library/dom';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  WINDOW_RESIZED_EVENT,
  type FakeShell,
} from '../service/native/fake-shell.test-support';
import { createPlainWindowChrome, type PlainWindowChrome } from './plain-window-chrome';

const IS_MAXIMIZED = COMMANDS.window.isMaximized;
let shell: FakeShell | undefined;
let chrome: PlainWindowChrome | undefined;

afterEach(() => {
  chrome?.stop();
  chrome = undefined;
  document.body.replaceChildren();
  shell?.remove();
  shell = undefined;
});

function showChrome(state = { maximized: false }) {
  const fake = installFakeShell();
  fake.on(IS_MAXIMIZED, () => state.maximized);
  fake.on(COMMANDS.window.minimize, () => null);
  fake.on(COMMANDS.window.close, () => null);
  fake.on(COMMANDS.window.toggleMaximize, () => {
    state.maximized = !state.maximized;
    return null;
  });
  shell = fake;
  const failures: string[] = [];
  chrome = createPlainWindowChrome((text) => failures.push(text));
  document.body.append(chrome.element);
  return { fake, failures };
}

describe('the plain window bar', () => {
  it('is a drag region whose controls drive the window and follow its maximised state', async () => {
    const state = { maximized: false };
    const { fake } = showChrome(state);
    const user = userEvent.setup();
    expect(chrome?.element).toHaveAttribute('data-tavlo-drag-region', 'true');

    await user.click(screen.getByRole('button', { name: 'Kattalashtirish' }));
    expect(
      await screen.findByRole('button', { name: "Avvalgi o'lchamga qaytarish" }),
    ).toBeEnabled();
    await user.click(screen.getByRole('button', { name: 'Kichraytirish' }));
    await user.click(screen.getByRole('button', { name: 'Yopish' }));
    await waitFor(() => {
      expect(fake.callsOf(COMMANDS.window.close)).toHaveLength(1);
    });
    expect(fake.callsOf(COMMANDS.window.minimize)).toHaveLength(1);

    // A resize made elsewhere (the shell's own maximise) is followed too.
    state.maximized = false;
    fake.emit(WINDOW_RESIZED_EVENT, null);
    expect(await screen.findByRole('button', { name: 'Kattalashtirish' })).toBeInTheDocument();
  });

  it('reports a command the shell refused and stays usable', async () => {
    const { fake, failures } = showChrome();
    fake.on(COMMANDS.window.minimize, () => {
      throw new NativeFailure(`Command ${COMMANDS.window.minimize} not allowed by ACL`);
    });
    const user = userEvent.setup();

    await user.click(screen.getByRole('button', { name: 'Kichraytirish' }));
    await waitFor(() => {
      expect(failures).toEqual(["Oyna boshqaruvini bajarib bo'lmadi"]);
    });
    for (const button of screen.getAllByRole('button')) expect(button).toBeEnabled();
  });

  it('stops following the window once stopped', async () => {
    const state = { maximized: false };
    const { fake } = showChrome(state);
    await waitFor(() => {
      expect(fake.callsOf(IS_MAXIMIZED)).toHaveLength(1);
    });
    chrome?.stop();
    state.maximized = true;
    fake.emit(WINDOW_RESIZED_EVENT, null);
    await Promise.resolve();
    expect(fake.callsOf(IS_MAXIMIZED)).toHaveLength(1);
    expect(screen.getByRole('button', { name: 'Kattalashtirish' })).toBeInTheDocument();
  });
});
