import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { act, cleanup, render, renderHook, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { toast } from 'sonner';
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
import { sessionStore } from '../service/session-store';
import { clearStoredSession } from '../service/session-bridge';
import { viewerJson } from '../service/types/fixtures.test-support';
import { AppearanceSettings } from './appearance-settings';
import { useProfilePicture, useProfileSave } from './profile-changes';
import { ProfileSettings } from './profile-settings';
import { signInAs, signInWithSession } from '../service/signed-in.test-support';

const profile = {
  ...viewerJson(),
  username: 'aziz.karimov',
  displayName: 'Aziz Karimov',
  bio: 'Salom',
  distancePrecision: 'APPROX_1KM',
};
const linkOptions = { businesses: [], channels: [], limit: 3 };
const photo = new File(['p'], 'rasm.png', { type: 'image/png' });
const asset = {
  id: 'media-1',
  kind: 'IMAGE',
  status: 'READY',
  url: 'https://media.tavlo.uz/media-1',
  thumbUrl: null,
  mimeType: 'image/png',
  byteSize: 1,
  width: null,
  height: null,
  durationMs: null,
};

/** Answers the reads at once; PATCH answers wait until `release` is called. */
function accountService(): { service: FakeService; release: (reply?: FakeReply) => void } {
  const held: ((reply: FakeReply | undefined) => void)[] = [];
  const service = installFakeService((request: SentRequest) => {
    if (request.method === 'PATCH') {
      const change = service.bodyOf(request) as Record<string, unknown>;
      return new Promise<FakeReply>((resolve) => {
        held.push((reply) => {
          resolve(reply ?? envelope({ ...profile, ...change }));
        });
      });
    }
    if (request.path === '/identity/me') return envelope(profile);
    if (request.path.startsWith('/users/me/profile-links/options')) return envelope(linkOptions);
    if (request.path.startsWith('/users/')) return envelope({ profileLinks: [] });
    if (request.path === '/media/uploads') return envelope(asset);
    return json(404, { message: 'Topilmadi' });
  });
  return {
    service,
    release: (reply) => {
      held.shift()?.(reply);
    },
  };
}

let client: QueryClient;

function wrapper({ children }: { readonly children: ReactNode }) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

const patches = (service: FakeService) =>
  service.requests.filter((request) => request.method === 'PATCH').map((r) => service.bodyOf(r));

beforeEach(async () => {
  client = createQueryClient();
  await signInWithSession('u1');
  vi.spyOn(toast, 'success');
  vi.spyOn(toast, 'error');
});

afterEach(async () => {
  cleanup();
  client.clear();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  await clearStoredSession();
});

describe('saving the profile', () => {
  it('sends trimmed values and hands the answer to the session', async () => {
    const { service, release } = accountService();
    const user = userEvent.setup();
    render(<ProfileSettings />, { wrapper });
    const name = await screen.findByLabelText("Ko'rinadigan ism");
    await user.clear(name);
    await user.type(name, '  Aziz Karim  ');
    await user.click(screen.getByRole('button', { name: 'Saqlash' }));
    await waitFor(() => {
      expect(patches(service)).toEqual([
        { displayName: 'Aziz Karim', username: 'aziz.karimov', bio: 'Salom' },
      ]);
    });
    release();
    await waitFor(() => {
      expect(toast.success).toHaveBeenCalledWith('Profil saqlandi');
    });
    expect(sessionStore.getState().viewer?.displayName).toBe('Aziz Karim');
    expect(screen.getByRole('button', { name: 'Saqlash' })).toBeDisabled();
  });

  it('keeps what was typed while the save ran, and its button', async () => {
    const { release } = accountService();
    const user = userEvent.setup();
    render(<ProfileSettings />, { wrapper });
    const bio = await screen.findByLabelText('Bio');
    await user.type(bio, '!');
    await user.click(screen.getByRole('button', { name: 'Saqlash' }));
    await waitFor(() => {
      expect(screen.getByRole('button', { name: 'Saqlash' })).toBeDisabled();
    });
    await user.type(bio, '?');
    release();
    await waitFor(() => {
      expect(toast.success).toHaveBeenCalledWith('Profil saqlandi');
    });
    expect(bio).toHaveValue('Salom!?');
    expect(screen.getByRole('button', { name: 'Saqlash' })).toBeEnabled();
  });

  it('keeps the edits and shows the service message when refused', async () => {
    const { release } = accountService();
    const user = userEvent.setup();
    render(<ProfileSettings />, { wrapper });
    const username = await screen.findByLabelText('Username');
    await user.clear(username);
    await user.type(username, 'malika');
    await user.click(screen.getByRole('button', { name: 'Saqlash' }));
    await act(async () => {
      release(json(422, { message: 'Bu username band', code: 'USERNAME_TAKEN' }));
      await Promise.resolve();
    });
    await waitFor(() => {
      expect(toast.error).toHaveBeenCalledWith('Bu username band');
    });
    expect(username).toHaveValue('malika');
    expect(screen.getByRole('button', { name: 'Saqlash' })).toBeEnabled();
  });
});

describe('a change whose viewer is gone', () => {
  /** Starts the change for "u1" after "u2" signed in. */
  function startForGoneViewer<V>(hook: () => { mutate: (variables: V) => void }, variables: V) {
    const { result } = renderHook(hook, { wrapper });
    signInAs('u2');
    act(() => {
      result.current.mutate(variables);
    });
  }

  it.each([
    [
      'saving the form',
      () => {
        startForGoneViewer(() => useProfileSave('u1'), {
          viewerId: 'u1',
          change: { displayName: 'Aziz' },
          editCount: 0,
        });
      },
    ],
    [
      'changing the picture',
      () => {
        startForGoneViewer(() => useProfilePicture('u1'), { viewerId: 'u1', file: photo });
      },
    ],
    [
      'removing the picture',
      () => {
        startForGoneViewer(() => useProfilePicture('u1'), { viewerId: 'u1', file: null });
      },
    ],
  ])('%s sends nothing', async (_case, start) => {
    const { service } = accountService();
    start();
    await waitFor(() => {
      expect(toast.error).toHaveBeenCalledWith('Sozlamalar sessiyasi yopildi');
    });
    expect(service.requests).toHaveLength(0);
  });

  it('is refused after an upload that outlasted the account', async () => {
    let finishUpload: () => void = () => undefined;
    const service = installFakeService((request) =>
      request.path === '/media/uploads'
        ? new Promise<FakeReply>((resolve) => {
            finishUpload = () => {
              resolve(envelope(asset));
            };
          })
        : envelope(profile),
    );
    const { result } = renderHook(() => useProfilePicture('u1'), { wrapper });
    act(() => {
      result.current.mutate({ viewerId: 'u1', file: photo });
    });
    await waitFor(() => {
      expect(service.requests).toHaveLength(1);
    });
    signInAs('u2');
    finishUpload();
    await waitFor(() => {
      expect(toast.error).toHaveBeenCalledWith('Sozlamalar sessiyasi yopildi');
    });
    expect(service.requests.map((request) => request.method)).toEqual(['POST']);
  });
});

describe('the profile links card when the profile does not load', () => {
  it('says so instead of loading forever, and its retry loads the profile and the links', async () => {
    let profileDown = true;
    installFakeService((request) => {
      if (request.path === '/identity/me') {
        return profileDown ? json(403, { message: "Ruxsat yo'q" }) : envelope(profile);
      }
      if (request.path.startsWith('/users/me/profile-links/options')) return envelope(linkOptions);
      if (request.path.startsWith('/users/')) return envelope({ profileLinks: [] });
      return json(404, { message: 'Topilmadi' });
    });
    const user = userEvent.setup();
    render(<ProfileSettings />, { wrapper });
    const failure = await screen.findByText(
      (_text, element) =>
        element?.getAttribute('role') === 'alert' &&
        element.textContent.startsWith("Havolalarni yuklab bo'lmadi."),
    );
    profileDown = false;
    await user.click(within(failure).getByRole('button', { name: 'Qayta urinish' }));
    await screen.findByText("Havola uchun o'zingizga tegishli biznes yoki ochiq kanal kerak.");
    await screen.findByLabelText("Ko'rinadigan ism");
  });
});

describe('a language change while the profile form is edited', () => {
  it('leaves "Saqlash" of the profile usable, as it is not a profile save', async () => {
    accountService();
    const user = userEvent.setup();
    render(
      <>
        <AppearanceSettings />
        <ProfileSettings />
      </>,
      { wrapper },
    );
    const name = await screen.findByLabelText("Ko'rinadigan ism");
    await user.type(name, ' K');
    const language = screen.getByLabelText<HTMLSelectElement>('Hisob tili');
    await waitFor(() => {
      expect(language.disabled).toBe(false);
    });
    await user.selectOptions(language, 'EN');
    await waitFor(() => {
      expect(language.disabled).toBe(true);
    });
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Saqlash' }).disabled).toBe(false);
  });
});
