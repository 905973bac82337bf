// @vitest-environment node
import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  accountSettingsScope,
  assertSettingsViewer,
  notificationPreferencesScope,
  SettingsChangeRefused,
  settingsMutationKeys,
  writeForViewer,
  type SettingsChangeKind,
} from './account-settings';
import { sessionStore } from './session-store';
import { signInAs } from './signed-in.test-support';

let client: QueryClient;

beforeEach(() => {
  client = new QueryClient();
  signInAs('u-1');
});

afterEach(() => {
  client.clear();
});

describe('the viewer check of a settings change', () => {
  it.each<[SettingsChangeKind, string]>([
    ['settings', 'Sozlamalar sessiyasi yopildi'],
    ['unblock', 'Hisob sessiyasi yopildi'],
    ['session-close', 'Qurilma sessiyasini tekshiring'],
  ])('refuses a %s change of another viewer with "%s", before anything is sent', (kind, text) => {
    const request = vi.fn();
    signInAs('u-2');
    const run = () => {
      assertSettingsViewer('u-1', kind);
      request();
    };
    expect(run).toThrow(new SettingsChangeRefused(kind));
    expect(run).toThrow(text);
    expect(request).not.toHaveBeenCalled();
  });

  it('lets the same viewer through', () => {
    expect(() => {
      assertSettingsViewer('u-1', 'settings');
    }).not.toThrow();
  });

  it('refuses every change once signed out', () => {
    sessionStore.getState().setSignedOut();
    expect(() => {
      assertSettingsViewer('u-1', 'settings');
    }).toThrow(SettingsChangeRefused);
  });
});

describe('writing an answer for its viewer', () => {
  const key = ['settings', 'profile'];

  it('cancels the fetch in flight, so its older answer cannot overwrite the change', async () => {
    let answerOld: (value: string) => void = () => undefined;
    const fetching = client.query({
      queryKey: key,
      queryFn: () =>
        new Promise<string>((resolve) => {
          answerOld = resolve;
        }),
    });
    expect(await writeForViewer(client, 'u-1', key, 'saved')).toBe(true);
    answerOld('old');
    await fetching.catch(() => undefined);
    expect(client.getQueryData(key)).toBe('saved');
  });

  it('writes nothing for a viewer who is gone', async () => {
    signInAs('u-2');
    expect(await writeForViewer(client, 'u-1', key, 'saved')).toBe(false);
    expect(client.getQueryData(key)).toBeUndefined();
  });
});

describe('keys and scopes', () => {
  it('carry the viewer, so another account never meets a change', () => {
    expect(settingsMutationKeys.profileSave('u-1')).toEqual(['settings', 'profile', 'save', 'u-1']);
    expect(settingsMutationKeys.audience('last-seen', 'u-1')).toEqual([
      'settings',
      'audience',
      'last-seen',
      'u-1',
    ]);
    expect(accountSettingsScope('u-1')).toEqual({ id: 'account-settings-u-1' });
    expect(notificationPreferencesScope('u-1')).toEqual({ id: 'notification-preferences-u-1' });
  });

  it('sends changes of one scope one at a time; another scope is not held back', async () => {
    const started: string[] = [];
    const answers = new Map<string, () => void>();
    const change = (name: string, scope: { id: string }) =>
      client
        .getMutationCache()
        .build(client, {
          scope,
          mutationFn: () => {
            started.push(name);
            return new Promise<void>((resolve) => answers.set(name, resolve));
          },
        })
        .execute(undefined);

    const first = change('first profile save', accountSettingsScope('u-1'));
    const second = change('second profile save', accountSettingsScope('u-1'));
    const notification = change('notification', notificationPreferencesScope('u-1'));
    await vi.waitFor(() => {
      expect(started).toEqual(['first profile save', 'notification']);
    });
    answers.get('first profile save')?.();
    await first;
    await vi.waitFor(() => {
      expect(started).toContain('second profile save');
    });
    answers.get('second profile save')?.();
    answers.get('notification')?.();
    await Promise.all([second, notification]);
  });
});
