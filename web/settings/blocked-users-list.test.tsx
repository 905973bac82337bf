import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { envelope, installFakeService, json } from '../service/fake-service.test-support';
import { createQueryClient } from '../service/query-client';
import { clearStoredSession } from '../service/session-bridge';
import type { AudienceUser } from '../service/types';
import { BlockedUsersList } from './blocked-users-list';
import { signInWithSession } from '../service/signed-in.test-support';

// Each row draws one avatar: what the avatar is asked to draw is what the rows drew.
const drawn = vi.hoisted(() => [] as string[]);
vi.mock('../kit/avatars', async (original) => {
  const actual = await original<typeof import('../kit/avatars')>();
  return {
    ...actual,
    Avatar: (props: Parameters<typeof actual.Avatar>[0]) => {
      drawn.push(props.name ?? '');
      return actual.Avatar(props);
    },
  };
});

let client: QueryClient;

function wrapper({ children }: { readonly children: ReactNode }) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

const account = (id: string, displayName: string): AudienceUser => ({
  id,
  displayName,
  username: id,
  avatarUrl: null,
});

beforeEach(async () => {
  client = createQueryClient();
  drawn.length = 0;
  await signInWithSession('u1');
});

afterEach(async () => {
  client.clear();
  await clearStoredSession();
});

it('draws again after an unblock only the rows whose account changed in the fresh list', async () => {
  let blocked = [
    account('u-aziz', 'Aziz'),
    account('u-malika', 'Malika'),
    account('u-jasur', 'Jasur'),
  ];
  installFakeService((request) => {
    if (request.method === 'DELETE' && request.path === '/users/u-aziz/block') {
      // The service's fresh list: new objects for everyone, and Jasur renamed meanwhile.
      blocked = [account('u-malika', 'Malika'), account('u-jasur', 'Jasur Karimov')];
      return envelope({});
    }
    if (request.method === 'GET' && request.path.startsWith('/users/me/blocked')) {
      return envelope({
        items: blocked.map((user) => ({ ...user })),
        nextCursor: null,
        hasMore: false,
      });
    }
    return json(404, { message: 'Topilmadi' });
  });
  const user = userEvent.setup();
  render(<BlockedUsersList />, { wrapper });
  const region = screen.getByRole('region', { name: "Bloklangan hisoblar ro'yxati" });
  await within(region).findByText('Jasur');
  drawn.length = 0;

  await user.click(within(region).getByRole('button', { name: 'Aziz: blokdan chiqarish' }));
  await within(region).findByText('Jasur Karimov');
  await waitFor(() => {
    expect(within(region).queryByText('Aziz')).toBeNull();
  });
  expect(drawn).not.toContain('Malika');
  expect(drawn).toContain('Jasur Karimov');
});
