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
  json,
  type FakeReply,
  type FakeService,
} from '../../service/fake-service.test-support';
import { bootstrapJson, sessionTokensJson } from '../../service/types/fixtures.test-support';

let shell: FakeShell;
let service: FakeService;
let vault: string | null;

beforeEach(() => {
  vault = JSON.stringify(sessionTokensJson());
  shell = installFakeShell();
  shell.on(COMMANDS.vault.read, () => vault);
  shell.on(COMMANDS.vault.clear, () => {
    vault = null;
    return null;
  });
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
  const [{ SessionProvider }, { sessionStore }, { useRefusedSessionExit }] = await Promise.all([
    import('./session-provider'),
    import('../../service/session-store'),
    import('./use-refused-session-exit'),
  ]);
  // As the signed-in window listens for a refused session.
  function RefusedSessionExit() {
    useRefusedSessionExit();
    return null;
  }
  return { SessionProvider, sessionStore, RefusedSessionExit };
}

const UNAUTHORIZED = json(401, { message: 'Avtorizatsiya talab qilinadi', code: 'UNAUTHORIZED' });
const REFRESH_REFUSED = json(401, {
  message: 'Sessiya tugagan. Qaytadan kiring.',
  code: 'REFRESH_TOKEN_INVALID',
});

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

  describe('when the service forgets the session after start-up', () => {
    it.each<[string, () => void]>([
      [
        'the refresh is refused',
        () => {
          service.answer((request) =>
            request.path === '/identity/refresh' ? REFRESH_REFUSED : UNAUTHORIZED,
          );
        },
      ],
      [
        'another window has emptied the vault',
        () => {
          vault = null;
          service.answer(() => UNAUTHORIZED);
        },
      ],
    ])('signs the window out once when %s, without a logout', async (_case, forget) => {
      const { SessionProvider, sessionStore, RefusedSessionExit } = await freshModules();
      const [{ queryClient }, { workspaceStore }, { apiRequest }, { z }] = await Promise.all([
        import('../../service/query-client'),
        import('../../kit/workspace-store'),
        import('../../service/http'),
        import('zod'),
      ]);
      render(
        <StrictMode>
          <SessionProvider>
            <RefusedSessionExit />
          </SessionProvider>
        </StrictMode>,
      );
      await waitFor(() => {
        expect(sessionStore.getState().status).toBe('signed-in');
      });
      queryClient.setQueryData(['activity'], { items: ['old account'] });
      workspaceStore.getState().selectConversation('c-1');
      const statuses: string[] = [];
      const unsubscribe = sessionStore.subscribe((state) => statuses.push(state.status));
      forget();

      const failing = ['/a', '/b', '/c'].map((path) =>
        apiRequest(path, { schema: z.unknown() }).catch((failure: unknown) => failure),
      );
      const failures = await Promise.all(failing);
      unsubscribe();

      expect(failures.map((failure) => (failure as Error).message)).toEqual(
        Array.from({ length: 3 }, (): unknown =>
          expect.stringMatching(/Avtorizatsiya|Sessiya tugagan/),
        ),
      );
      expect(statuses).toEqual(['signed-out']);
      expect(sessionStore.getState()).toMatchObject({ viewer: null, bootstrap: null });
      expect(vault).toBeNull();
      expect(queryClient.getQueryCache().getAll()).toEqual([]);
      expect(workspaceStore.getState().conversationId).toBeNull();
      expect(service.requests.filter((request) => request.path === '/identity/logout')).toEqual([]);
      expect(
        service.requests.filter((request) => request.path === '/identity/refresh').length,
      ).toBeLessThanOrEqual(1);
    });

    it('leaves a window that is not signed in where it is', async () => {
      service.answer(() => json(503, { message: 'Xizmat mavjud emas' }));
      const { SessionProvider, sessionStore, RefusedSessionExit } = await freshModules();
      const [{ apiRequest }, { z }] = await Promise.all([
        import('../../service/http'),
        import('zod'),
      ]);
      render(
        <SessionProvider>
          <RefusedSessionExit />
        </SessionProvider>,
      );
      await waitFor(() => {
        expect(sessionStore.getState().status).toBe('offline');
      });
      service.answer((request) =>
        request.path === '/identity/refresh' ? REFRESH_REFUSED : UNAUTHORIZED,
      );
      await apiRequest('/a', { schema: z.unknown() }).catch(() => undefined);
      expect(sessionStore.getState().status).toBe('offline');
    });
  });
});
