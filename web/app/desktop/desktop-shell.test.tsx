import { FluentProvider } from '@fluentui/react-components';
import { QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, installFakeService } from '../../service/fake-service.test-support';
import { createQueryClient } from '../../service/query-client';
import { LIGHT_THEME } from '../root/themes';
import { setDensity, setRail, type WorkspaceRail } from '../../kit/workspace-store';
import { DesktopShell } from './desktop-shell';
import {
  installPointerCapture,
  renderInShell,
  resetWorkspace,
  signIn,
} from './desktop.test-support';

const shellElement = () => document.querySelector('.desktop-shell');

beforeAll(installPointerCapture);

beforeEach(() => {
  localStorage.clear();
  resetWorkspace();
  signIn();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  document.documentElement.removeAttribute('data-input');
});

describe('DesktopShell', () => {
  it('frames the page with the title bar and the rail, and applies the density', () => {
    renderInShell(<DesktopShell />);

    expect(shellElement()).toHaveAttribute('data-density', 'comfortable');
    screen.getByRole('banner');
    screen.getByRole('navigation', { name: "Asosiy bo'limlar" });
    expect(shellElement()?.querySelector('.desktop-body')).not.toBeNull();

    act(() => {
      setDensity('compact');
    });
    expect(shellElement()).toHaveAttribute('data-density', 'compact');
  });

  it('marks the document with the last input, keyboard before the key reaches its handlers', () => {
    const { unmount } = renderInShell(<DesktopShell />);
    const root = document.documentElement;
    let seenByKeyHandler: string | null = null;
    const search = screen.getByRole('button', { name: /Suhbatlar, odamlar/ });
    search.addEventListener('keydown', () => {
      seenByKeyHandler = root.getAttribute('data-input');
    });

    fireEvent.pointerDown(search);
    expect(root).toHaveAttribute('data-input', 'pointer');
    fireEvent.keyDown(search, { key: 'Tab' });
    expect(seenByKeyHandler).toBe('keyboard');
    fireEvent.pointerDown(document.body);
    expect(root).toHaveAttribute('data-input', 'pointer');

    unmount();
    expect(root).not.toHaveAttribute('data-input');
  });
});

describe('the page of each rail value', () => {
  it.each([
    ['home', /^Salom, /],
    ['feed', 'Lenta'],
    ['discover', 'Kashf'],
    ['activity', 'Faollik'],
    ['files', 'Suhbat fayllari'],
    ['calls', "Qo'ng'iroqlar"],
    // Only a super administrator sees the admin workspace.
    ['admin', /^Salom, /],
  ] as const)(
    '%s shows "%s"',
    async (rail: WorkspaceRail, heading) => {
      renderInShell(<DesktopShell />);
      act(() => {
        setRail(rail);
      });
      // Pages load as parts of their own: the first import of one is slow on a busy machine.
      expect(
        await screen.findByRole('heading', { level: 1, name: heading }, { timeout: 20_000 }),
      ).toBeInTheDocument();
    },
    30_000,
  );

  it('shows the chat list, its resizer and the conversation for the messages rail', async () => {
    renderInShell(<DesktopShell />);
    act(() => {
      setRail('home');
    });
    await screen.findByRole('heading', { level: 1, name: /^Salom, / }, { timeout: 20_000 });
    act(() => {
      setRail('messages');
    });

    // The page is its own chunk: its first import may take a while on a busy machine.
    const resizer = await screen.findByRole(
      'separator',
      { name: 'Chatlar paneli kengligi' },
      { timeout: 20_000 },
    );
    const list = document.getElementById('conversation-sidebar');
    expect(list).not.toBeNull();
    expect(list?.nextElementSibling).toBe(resizer);
  }, 45_000);

  it("loads the business workspace, which lists the viewer's businesses", async () => {
    const service = installFakeService(() => envelope([]));
    render(
      <QueryClientProvider client={createQueryClient()}>
        <FluentProvider theme={LIGHT_THEME}>
          <DesktopShell />
        </FluentProvider>
      </QueryClientProvider>,
    );
    act(() => {
      setRail('business');
    });
    // The page is its own chunk: its first import may take a while on a busy machine.
    expect(
      await screen.findByRole('heading', { level: 1, name: 'Biznes' }, { timeout: 20_000 }),
    ).toBeInTheDocument();
    // The heading may be drawn before the page's first request is sent.
    await vi.waitFor(() => {
      expect(service.requests.map((request) => request.path)).toContain('/businesses/mine');
    }, 20_000);
  }, 30_000);

  it('loads the settings page on its profile section', async () => {
    const service = installFakeService(() => envelope([]));
    render(
      <QueryClientProvider client={createQueryClient()}>
        <FluentProvider theme={LIGHT_THEME}>
          <DesktopShell />
        </FluentProvider>
      </QueryClientProvider>,
    );
    act(() => {
      setRail('settings');
    });
    expect(
      await screen.findByRole(
        'heading',
        { level: 1, name: 'Profil va hisob' },
        { timeout: 20_000 },
      ),
    ).toBeInTheDocument();
    await vi.waitFor(() => {
      expect(service.requests.map((request) => request.path)).toContain('/identity/me');
    }, 20_000);
  }, 30_000);

  it('loads the admin workspace for a super administrator', async () => {
    installFakeService(() => envelope({ pending: 2, byStatus: {}, byTargetType: {} }));
    signIn({ viewer: { isSuperAdmin: true } });
    render(
      <QueryClientProvider client={createQueryClient()}>
        <FluentProvider theme={LIGHT_THEME}>
          <DesktopShell />
        </FluentProvider>
      </QueryClientProvider>,
    );
    act(() => {
      setRail('admin');
    });

    expect(
      await screen.findByRole(
        'heading',
        { level: 1, name: 'Boshqaruv paneli' },
        { timeout: 20_000 },
      ),
    ).toBeInTheDocument();
    expect(document.querySelector('main.admin-workspace')).not.toBeNull();
  }, 30_000);
});
