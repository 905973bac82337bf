import { act, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeService, pending, type FakeService } from './service/fake-service.test-support';
import { BootstrapSchema, SessionTokensSchema } from './service/types';
import { bootstrapJson, sessionTokensJson } from './service/types/fixtures.test-support';

// Each test loads the whole client afresh, which takes a while on a busy machine: the first one
// also pays for preparing every module of it.
describe('entry script', { timeout: 120_000 }, () => {
  let service: FakeService;

  beforeEach(() => {
    vi.resetModules();
    // Every request of the pairing screen fails at once: nothing leaves the test.
    service = installFakeService(() => 'network-down');
  });

  afterEach(() => {
    document.body.replaceChildren();
    vi.unstubAllGlobals();
    vi.unstubAllEnvs();
    vi.doUnmock('./app/root/render-app');
    vi.doUnmock('./service/session-bridge');
    window.localStorage.clear();
  });

  function addRoot(): HTMLElement {
    const root = document.createElement('div');
    root.id = 'root';
    document.body.append(root);
    return root;
  }

  it('draws pairing into #root without the interface, and renders it once signed in', async () => {
    const root = addRoot();
    const renderApp = vi.fn();
    vi.doMock('./app/root/render-app', () => ({ renderApp }));
    const { sessionStore } = await import('./service/session-store');

    await import('./main');

    expect(
      await screen.findByRole('heading', { name: 'QR kod orqali kiring' }, { timeout: 60_000 }),
    ).toBeInTheDocument();
    expect(root.querySelector('.fluent-app-root')).toBeNull();
    expect(renderApp).not.toHaveBeenCalled();

    sessionStore.getState().setSignedIn(BootstrapSchema.parse(bootstrapJson()));
    await waitFor(() => {
      expect(renderApp).toHaveBeenCalledWith(root);
    });
  });

  it('renders the interface of a window with a session while its bootstrap is on its way', async () => {
    const root = addRoot();
    const renderApp = vi.fn();
    vi.doMock('./app/root/render-app', () => ({ renderApp }));
    service.answer(() => pending());
    const { storeSession } = await import('./service/session-bridge');
    await storeSession(SessionTokensSchema.parse(sessionTokensJson()));

    await import('./main');

    await waitFor(() => {
      expect(renderApp).toHaveBeenCalledWith(root);
    });
    expect(service.requests.some((request) => request.path.startsWith('/desktop/bootstrap'))).toBe(
      true,
    );
  });

  it('renders the whole client in a browser without a session once it is signed in', async () => {
    const root = addRoot();
    const { sessionStore } = await import('./service/session-store');

    await act(() => import('./main'));
    await screen.findByRole('heading', { name: 'QR kod orqali kiring' }, { timeout: 60_000 });
    act(() => {
      sessionStore.getState().setSignedIn(BootstrapSchema.parse(bootstrapJson()));
    });

    await waitFor(
      () => {
        expect(root.querySelector('.fluent-app-root')).not.toBeNull();
      },
      { timeout: 60_000 },
    );
  });

  it('fetches the interface while the vault is read when the last start-up found a session', async () => {
    addRoot();
    const loaded = vi.fn();
    vi.doMock('./app/root/render-app', () => {
      loaded();
      return { renderApp: () => undefined };
    });
    // A vault that never answers.
    vi.doMock('./service/session-bridge', async (original) => ({
      ...(await original<typeof import('./service/session-bridge')>()),
      readStoredSession: () => pending(),
    }));
    const { noteVaultRead } = await import('./service/session-hint');
    noteVaultRead('stored');

    await import('./main');

    await waitFor(() => {
      expect(loaded).toHaveBeenCalled();
    });
  });

  it('asks for the first pairing ticket before the interface has drawn', async () => {
    addRoot();
    // An interface that never draws: the start-up must not wait for it.
    vi.doMock('./app/root/render-app', () => ({ renderApp: () => undefined }));

    await import('./main');

    await waitFor(() => {
      expect(service.requests.map((request) => request.path)).toContain(
        '/identity/desktop-pairing',
      );
    });
  });

  it('refuses stray file drops from the start', async () => {
    addRoot();
    await act(() => import('./main'));

    const drop = new Event('drop', { cancelable: true });
    Object.defineProperty(drop, 'dataTransfer', {
      value: { types: ['Files'], dropEffect: 'copy' },
    });
    window.dispatchEvent(drop);
    expect(drop.defaultPrevented).toBe(true);
  });

  it('renders nothing when the build configuration is broken', async () => {
    const root = addRoot();
    vi.stubEnv('API_BASE_URL', 'not a url');

    await expect(import('./main')).rejects.toThrow('API_BASE_URL');
    expect(root).toBeEmptyDOMElement();
  });

  it('fails loudly when the page has no #root', async () => {
    await expect(import('./main')).rejects.toThrow('#root');
  });
});
