// The account settings against the stand-in, in Node: its answers pass the client's checks, and
// through the settings' own mutations one account's changes reach the service one at a time, in
// order, while a notification change is not held back behind them.
import { MutationObserver, QueryClient } from '@tanstack/react-query';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { notificationPreferencesScope } from '../web/service/account-settings';
import { ApiError } from '../web/service/api-error';
import * as api from '../web/service/endpoints';
import { clearStoredSession, storeSession } from '../web/service/session-bridge';
import { sessionStore } from '../web/service/session-store';
import { profileSaveMutation } from '../web/settings/profile-changes';
import { standInFromEnvironment } from './stand-in/control';

const standIn = standInFromEnvironment();
// Long enough that the other changes are sent well inside it, even on a loaded machine.
const HELD_MS = 4_000;
const POLL = { timeout: 20_000 };

let client: QueryClient;

beforeAll(() => {
  // The device context reads the browser's language and platform.
  vi.stubGlobal('navigator', { language: 'uz-UZ', platform: 'Linux x86_64' });
});

afterAll(() => {
  vi.unstubAllGlobals();
});

beforeEach(async () => {
  await standIn.reset();
  const { tokens } = await standIn.createSession();
  await storeSession(tokens);
  sessionStore.getState().setSignedIn(await api.getDesktopBootstrap());
  client = new QueryClient();
});

afterEach(async () => {
  client.clear();
  await clearStoredSession();
});

async function logged(method: string, path: string) {
  return (await standIn.requests(path)).filter(
    (entry) => entry.method === method && entry.path === path,
  );
}

describe('stand-in account answers', () => {
  it('writes a change into the world, so the start-up answer agrees', async () => {
    const saved = await api.updateAccountProfile({ displayName: 'Aziz Karimov', bio: 'Salom' });
    expect(saved).toMatchObject({ bio: 'Salom', distancePrecision: 'APPROX_1KM' });
    expect(await api.getAccountProfile()).toEqual(saved);
    expect((await api.getDesktopBootstrap()).viewer.bio).toBe('Salom');
  });

  it('refuses a taken username with 422 and its message', async () => {
    const refusal = await api.updateAccountProfile({ username: 'malika' }).catch((e: unknown) => e);
    expect(refusal).toBeInstanceOf(ApiError);
    expect(refusal).toMatchObject({ status: 422, message: 'Bu username band' });
  });

  it('gives a new picture as a data: URL', async () => {
    const media = await api.uploadMedia(new File(['png'], 'aziz.png', { type: 'image/png' }));
    const saved = await api.updateAccountProfile({ avatarMediaId: media.id });
    expect(saved.avatarUrl).toMatch(/^data:image\/png;base64,/);
    expect(saved.avatarMediaId).toBe(media.id);
  });

  it('answers the profile links, their options and a new order', async () => {
    const viewerId = sessionStore.getState().viewer?.id ?? '';
    const links = await api.getUserProfileLinks(viewerId);
    expect(links.map((link) => link.target.id)).toEqual(['b-lavash', 'c-yangiliklar']);
    const options = await api.getProfileLinkOptions();
    expect(options.limit).toBe(3);
    const saved = await api.setProfileLinks([
      { kind: 'CHANNEL', targetId: 'c-yangiliklar' },
      { kind: 'BUSINESS', targetId: 'b-barber' },
    ]);
    expect(saved.map((link) => [link.position, link.target.id])).toEqual([
      [0, 'c-yangiliklar'],
      [1, 'b-barber'],
    ]);
    expect(await api.getUserProfileLinks(viewerId)).toEqual(saved);
  });

  it('keeps notification preferences with every switch', async () => {
    const changed = await api.updateNotificationPreferences({ listing_sold: false });
    expect(changed).toMatchObject({ listing_sold: false, mention: true, pushEnabled: true });
  });
});

describe('the account-settings scope', () => {
  it('sends the second profile change only after the first was answered', async () => {
    const viewerId = sessionStore.getState().viewer?.id ?? '';
    await standIn.script({ method: 'PATCH', path: '/identity/me', delayMs: HELD_MS });
    const save = () => new MutationObserver(client, profileSaveMutation(client, viewerId));
    const first = save().mutate({ viewerId, change: { bio: 'Birinchi' }, editCount: 1 });
    await expect.poll(async () => (await logged('PATCH', '/identity/me')).length, POLL).toBe(1);
    const second = save().mutate({ viewerId, change: { bio: 'Ikkinchi' }, editCount: 2 });
    const notification = client
      .getMutationCache()
      .build(client, {
        scope: notificationPreferencesScope(viewerId),
        mutationFn: () => api.updateNotificationPreferences({ mention: false }),
      })
      .execute(undefined);

    // The notification change is sent while the first profile change is still unanswered.
    await expect
      .poll(async () => (await logged('PUT', '/notifications/preferences')).length, POLL)
      .toBe(1);
    const [held] = await logged('PATCH', '/identity/me');
    expect(held?.status).toBeNull();
    expect(await logged('PATCH', '/identity/me')).toHaveLength(1);

    await Promise.all([first, second, notification]);
    const patches = await logged('PATCH', '/identity/me');
    expect(patches.map((entry) => entry.body)).toEqual([{ bio: 'Birinchi' }, { bio: 'Ikkinchi' }]);
    // Answers are logged as they are sent: the first had its answer before the second arrived.
    const [firstPatch, secondPatch] = patches;
    expect(
      Date.parse(secondPatch?.at ?? '') - Date.parse(firstPatch?.at ?? ''),
    ).toBeGreaterThanOrEqual(HELD_MS);
    expect(sessionStore.getState().viewer?.bio).toBe('Ikkinchi');
  });
});
