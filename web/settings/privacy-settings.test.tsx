import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  json,
  type FakeReply,
  type FakeService,
  type SentRequest,
} from '../service/fake-service.test-support';
import { createQueryClient } from '../service/query-client';
import { clearStoredSession } from '../service/session-bridge';
import { viewerJson } from '../service/types/fixtures.test-support';
import { PrivacySettings } from './privacy-settings';
import { signInWithSession } from '../service/signed-in.test-support';

const malika = { id: 'u-malika', displayName: 'Malika', username: 'malika', avatarUrl: null };
const jasur = { id: 'u-jasur', displayName: 'Jasur', username: null, avatarUrl: null };

let client: QueryClient;

function wrapper({ children }: { readonly children: ReactNode }) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

/** The account's privacy: both lists on "SELECTED", Jasur on each; `change` answers the writes. */
function privacyService(change: (request: SentRequest) => FakeReply = () => envelope({})) {
  return installFakeService((request) => {
    if (request.method !== 'GET') return change(request);
    if (request.path === '/identity/me') return envelope(viewerJson());
    if (request.path === '/calls/privacy') {
      return envelope({ callPrivacy: 'SELECTED', allowlist: [jasur] });
    }
    if (request.path === '/chat/presence/privacy') {
      return envelope({ lastSeenPrivacy: 'SELECTED', allowlist: [jasur] });
    }
    if (request.path.startsWith('/users/search')) {
      return envelope({
        items: [
          { ...malika, isVerified: false, isSelf: false },
          { ...jasur, isVerified: false, isSelf: false },
          { id: 'u1', displayName: 'Aziz', username: 'aziz', avatarUrl: null, isSelf: true },
        ],
        nextCursor: null,
        hasMore: false,
      });
    }
    if (request.path.startsWith('/users/me/blocked')) {
      return envelope({ items: [], nextCursor: null, hasMore: false });
    }
    return json(404, { message: 'Topilmadi' });
  });
}

function editorOf(title: string): HTMLElement {
  const heading = screen.getByRole('heading', { name: new RegExp(`^${title} · `) });
  const editor = heading.parentElement;
  if (editor === null) throw new Error('no editor');
  return editor;
}

beforeEach(async () => {
  client = createQueryClient();
  await signInWithSession('u1');
});

afterEach(async () => {
  cleanup();
  client.clear();
  vi.unstubAllGlobals();
  await clearStoredSession();
});

describe('the audience editors', () => {
  it('offer only people not yet listed and not the viewer, and add one to the call list', async () => {
    const service = privacyService();
    const user = userEvent.setup();
    render(<PrivacySettings />, { wrapper });
    await screen.findByRole('heading', { name: "Qo'ng'iroq qila oladiganlar · 1" });
    const calls = editorOf("Qo'ng'iroq qila oladiganlar");
    await user.type(within(calls).getByLabelText("Odam qo'shish"), 'ma');
    const offered = await within(calls).findAllByRole('button', { name: /Qo'shish$/ });
    expect(offered).toHaveLength(1);
    expect(offered[0]).toHaveTextContent('Malika · @malika');

    await user.click(offered[0] as HTMLElement);
    // The name is isolated in an element of its own inside the sentence.
    await waitFor(() => {
      expect(within(calls).getByRole('status')).toHaveTextContent("Malika qo'shildi.");
    });
    expect(screen.getByRole('heading', { name: "Qo'ng'iroq qila oladiganlar · 2" })).toBeVisible();
    expect(within(calls).getByLabelText<HTMLInputElement>("Odam qo'shish").value).toBe('');
    const writes = service.requests.filter((request) => request.method !== 'GET');
    expect(writes.map((request) => [request.method, request.path])).toEqual([
      ['POST', '/calls/privacy/allowlist'],
    ]);
    expect(service.bodyOf(writes[0])).toEqual({ userId: 'u-malika' });
  });

  it('send the whole last-seen list without the removed one, and retry a failed removal', async () => {
    let down = true;
    const service: FakeService = privacyService((request) => {
      if (down) return json(500, { message: 'Ichki xatolik' });
      return request.path === '/chat/presence/privacy/allowlist' ? envelope([]) : envelope({});
    });
    const user = userEvent.setup();
    render(<PrivacySettings />, { wrapper });
    await screen.findByRole('heading', { name: "Oxirgi ko'rinishni ko'ra oladiganlar · 1" });
    const lastSeen = editorOf("Oxirgi ko'rinishni ko'ra oladiganlar");

    await user.click(within(lastSeen).getByRole('button', { name: 'Jasur: olib tashlash' }));
    const failure = await within(lastSeen).findByRole('alert');
    expect(failure).toHaveTextContent('Saqlanmadi: Jasur.');

    down = false;
    await user.click(within(failure).getByRole('button', { name: 'Qayta saqlash' }));
    await waitFor(() => {
      expect(within(lastSeen).getByRole('status')).toHaveTextContent(
        "Jasur ro'yxatdan olindi. Ro'yxat bo'sh.",
      );
    });
    const puts = service.requests.filter((request) => request.method === 'PUT');
    expect(puts.map((request) => service.bodyOf(request))).toEqual([
      { userIds: [] },
      { userIds: [] },
    ]);
    await waitFor(() => {
      expect(
        screen.getByRole('heading', { name: "Oxirgi ko'rinishni ko'ra oladiganlar · 0" }),
      ).toBeVisible();
    });
  });
});
