import { render, screen, waitFor } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import {
  envelope,
  installFakeService,
  type FakeReply,
  type FakeService,
} from '../../service/fake-service.test-support';
import { bootstrapJson, sessionTokensJson } from '../../service/types/fixtures.test-support';

let shell: FakeShell;
let service: FakeService;

beforeEach(() => {
  shell = installFakeShell();
  shell.on(COMMANDS.vault.read, () => JSON.stringify(sessionTokensJson()));
  shell.on(COMMANDS.system.version, () => '0.3.1');
  shell.on(COMMANDS.system.locale, () => null);
  service = installFakeService(() => envelope(bootstrapJson()));
  // The start-up is kept per loaded page; each test loads the modules afresh.
  vi.resetModules();
});

afterEach(() => {
  shell.remove();
  vi.unstubAllGlobals();
});

async function freshModules() {
  const [{ SessionProvider }, { sessionStore }] = await Promise.all([
    import('./session-provider'),
    import('../../service/session-store'),
  ]);
  return { SessionProvider, sessionStore };
}

describe('SessionProvider', () => {
  it('renders its children and starts the session once under strict mode', async () => {
    const { SessionProvider, sessionStore } = await freshModules();
    render(
      <StrictMode>
        <SessionProvider>
          <p>gate</p>
        </SessionProvider>
      </StrictMode>,
    );
    expect(screen.getByText('gate')).toBeInTheDocument();
    await waitFor(() => {
      expect(sessionStore.getState().status).toBe('signed-in');
    });
    expect(service.requests).toHaveLength(1);
  });

  it('leaves the store alone when it is removed before the start-up ends', async () => {
    let answer: (reply: FakeReply) => void = () => undefined;
    service.answer(
      () =>
        new Promise<FakeReply>((resolve) => {
          answer = resolve;
        }),
    );
    const { SessionProvider, sessionStore } = await freshModules();
    const { unmount } = render(<SessionProvider />);
    await waitFor(() => {
      expect(service.requests).toHaveLength(1);
    });
    unmount();
    answer(envelope(bootstrapJson()));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sessionStore.getState().status).toBe('starting');
  });
});
