import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  json,
  type FakeService,
} from '../service/fake-service.test-support';
import { createQueryClient } from '../service/query-client';
import * as bridge from '../service/session-bridge';
import { sessionStore } from '../service/session-store';
import { BootstrapSchema } from '../service/types';
import { bootstrapJson } from '../service/types/fixtures.test-support';
import { installDialogSupport } from '../kit/dialog.test-support';
import { AccountManagementSettings } from './account-management-settings';

const vaultFailure = vi.hoisted(() => ({ text: null as string | null }));

vi.mock('../service/session-bridge', async (original) => {
  const actual = await original<typeof import('../service/session-bridge')>();
  return {
    ...actual,
    clearStoredSession: vi.fn(async () => {
      if (vaultFailure.text !== null) throw new Error(vaultFailure.text);
      await actual.clearStoredSession();
    }),
  };
});

installDialogSupport();

const VAULT_TEXT = "Kalitlar omboriga ulanib bo'lmadi";
let client: QueryClient;

function wrapper({ children }: { readonly children: ReactNode }) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

function closureService(answer: 'ok' | 'fail'): FakeService {
  return installFakeService((request) =>
    answer === 'ok'
      ? envelope({ ok: true })
      : request.path.startsWith('/identity/me')
        ? json(500, { message: "Hisobni yopib bo'lmadi", code: 'INTERNAL' })
        : envelope(null),
  );
}

beforeEach(async () => {
  client = createQueryClient();
  client.setQueryData(['settings', 'profile'], { id: 'u1' });
  sessionStore.getState().setSignedIn(BootstrapSchema.parse(bootstrapJson()));
  await bridge.storeSession({
    accessToken: 'access',
    refreshToken: 'refresh',
    expiresIn: 900,
    refreshExpiresAt: null,
  });
  vaultFailure.text = null;
  vi.spyOn(toast, 'success');
  vi.spyOn(toast, 'error');
});

afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vaultFailure.text = null;
  await bridge.clearStoredSession();
});

async function hideAccount() {
  const user = userEvent.setup();
  render(<AccountManagementSettings onSignOut={() => undefined} />, { wrapper });
  await user.click(screen.getByRole('button', { name: 'Hisobni yashirish' }));
  const dialog = await screen.findByRole('dialog');
  const confirm = [...dialog.querySelectorAll('button')].find(
    (button) => button.textContent === 'Hisobni yashirish',
  );
  if (confirm === undefined) throw new Error('no confirm button');
  await user.click(confirm);
  return dialog;
}

describe('closing the account', () => {
  it('forgets the session, clears the cache and signs out, without a logout', async () => {
    const service = closureService('ok');
    await hideAccount();
    await waitFor(() => {
      expect(sessionStore.getState().status).toBe('signed-out');
    });
    expect(toast.success).toHaveBeenCalledWith('Hisob yopildi');
    expect(await bridge.readStoredSession()).toBeNull();
    expect(client.getQueryData(['settings', 'profile'])).toBeUndefined();
    expect(service.requests.map((request) => `${request.method} ${request.path}`)).toEqual([
      'POST /identity/me/deactivate',
    ]);
  });

  it('signs out with the vault error once the service closed the account, offering no second closure', async () => {
    closureService('ok');
    vaultFailure.text = VAULT_TEXT;
    await hideAccount();
    await waitFor(() => {
      expect(sessionStore.getState().status).toBe('signed-out');
    });
    expect(toast.error).toHaveBeenCalledWith(VAULT_TEXT);
    expect(toast.success).not.toHaveBeenCalled();
    expect(client.getQueryData(['settings', 'profile'])).toBeUndefined();
  });

  it('keeps the dialog, the session and the cache when the service refuses', async () => {
    closureService('fail');
    const dialog = await hideAccount();
    await waitFor(() => {
      expect(toast.error).toHaveBeenCalledWith("Hisobni yopib bo'lmadi");
    });
    expect(dialog).toBeInTheDocument();
    expect(sessionStore.getState().status).toBe('signed-in');
    expect(await bridge.readStoredSession()).not.toBeNull();
    expect(client.getQueryData(['settings', 'profile'])).toEqual({ id: 'u1' });
    expect(toast.success).not.toHaveBeenCalled();
  });
});
