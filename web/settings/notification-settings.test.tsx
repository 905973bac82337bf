import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  json,
  type FakeService,
} from '../service/fake-service.test-support';
import { createQueryClient } from '../service/query-client';
import { clearStoredSession } from '../service/session-bridge';
import { NotificationSettings } from './notification-settings';
import { signInWithSession } from '../service/signed-in.test-support';

const stored = {
  pushEnabled: true,
  silentHoursEnabled: true,
  silentHoursStart: '22:00',
  silentHoursEnd: '07:00',
  message: true,
  mention: true,
};

let client: QueryClient;
let refusing: boolean;

function wrapper({ children }: { readonly children: ReactNode }) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

/** The service keeps the preferences; a PUT merges its body while `refusing` is false. */
function preferencesService(): FakeService {
  let current: Record<string, unknown> = { ...stored };
  const service = installFakeService((request) => {
    if (request.path !== '/notifications/preferences') return json(404, { message: 'Topilmadi' });
    if (request.method === 'GET') return envelope(current);
    if (refusing) return json(500, { message: 'Ichki xatolik' });
    current = { ...current, ...(service.bodyOf(request) as Record<string, unknown>) };
    return envelope(current);
  });
  return service;
}

const puts = (service: FakeService) =>
  service.requests
    .filter((request) => request.method === 'PUT')
    .map((request) => service.bodyOf(request));

beforeEach(async () => {
  refusing = false;
  client = createQueryClient();
  await signInWithSession('u1');
});

afterEach(async () => {
  cleanup();
  client.clear();
  vi.unstubAllGlobals();
  await clearStoredSession();
});

describe('the notification settings', () => {
  it('send a switched kind alone and report it saved', async () => {
    const service = preferencesService();
    const user = userEvent.setup();
    render(<NotificationSettings />, { wrapper });
    const messages = await screen.findByRole('checkbox', { name: 'Xabarlar' });
    expect(messages).toBeChecked();
    await user.click(messages);
    expect(messages).not.toBeChecked();
    await screen.findByText("O'zgarishlar saqlandi");
    expect(puts(service)).toEqual([{ message: false }]);
  });

  it('put a refused switch back, say so, and send the same value again on retry', async () => {
    const service = preferencesService();
    refusing = true;
    const user = userEvent.setup();
    render(<NotificationSettings />, { wrapper });
    const push = await screen.findByRole('checkbox', { name: 'Push bildirishnomalar' });
    await user.click(push);
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent("Saqlanmadi. O'zgarishni qayta yuboring.");
    expect(push).toBeChecked();

    refusing = false;
    await user.click(screen.getByRole('button', { name: 'Qayta urinish' }));
    await screen.findByText("O'zgarishlar saqlandi");
    expect(push).not.toBeChecked();
    expect(puts(service)).toEqual([{ pushEnabled: false }, { pushEnabled: false }]);
  });

  it('send a quiet-hours time on Enter, not on every keystroke', async () => {
    const service = preferencesService();
    render(<NotificationSettings />, { wrapper });
    const start = await screen.findByLabelText<HTMLInputElement>('Boshlanishi');
    fireEvent.change(start, { target: { value: '23:30' } });
    expect(await screen.findByRole('status')).toHaveTextContent(
      'Vaqt hali saqlanmagan. Enter bosing yoki maydondan chiqing.',
    );
    expect(puts(service)).toEqual([]);
    fireEvent.keyDown(start, { key: 'Enter' });
    await screen.findByText("O'zgarishlar saqlandi");
    expect(puts(service)).toEqual([{ silentHoursStart: '23:30' }]);
    await waitFor(() => {
      expect(start.value).toBe('23:30');
    });
  });

  it('hide the times while quiet hours are off', async () => {
    preferencesService();
    const user = userEvent.setup();
    render(<NotificationSettings />, { wrapper });
    const quiet = await screen.findByRole('checkbox', { name: 'Tinch soatlar' });
    expect(quiet).toHaveAttribute('aria-expanded', 'true');
    await user.click(quiet);
    expect(quiet).toHaveAttribute('aria-expanded', 'false');
    expect(screen.getByLabelText('Boshlanishi')).not.toBeVisible();
  });
});
