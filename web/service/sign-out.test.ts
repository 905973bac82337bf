import { MutationObserver } from '@tanstack/react-query';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getUnreadCounts } from './endpoints/conversations';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  type FakeShell,
} from './native/fake-shell.test-support';
import {
  envelope,
  installFakeService,
  json,
  type FakeReply,
  type FakeService,
  type SentRequest,
} from './fake-service.test-support';
import { queryClient } from './query-client';
import { queryKeys } from './query-keys';
import { sessionStore } from './session-store';
import { signOut, SIGNED_OUT_LOCALLY_TEXT } from './sign-out';
import { BootstrapSchema } from './types';
import { bootstrapJson, sessionTokensJson } from './types/fixtures.test-support';

let shell: FakeShell;
let service: FakeService;
let vault: string | null;
let warning: ReturnType<typeof vi.spyOn>;
let resetAccount: ReturnType<typeof vi.fn<() => void>>;

function isLogout(request: SentRequest): boolean {
  return request.path === '/identity/logout';
}

beforeEach(() => {
  vault = JSON.stringify(sessionTokensJson());
  shell = installFakeShell();
  shell.on(COMMANDS.vault.read, () => vault);
  shell.on(COMMANDS.vault.clear, () => {
    vault = null;
    return null;
  });
  service = installFakeService(() => envelope({ revoked: 1 }));
  warning = vi.spyOn(toast, 'warning');
  sessionStore.getState().setSignedIn(BootstrapSchema.parse(bootstrapJson()));
  queryClient.setQueryData(queryKeys.activity.all, { items: ['old account'] });
  resetAccount = vi.fn<() => void>();
});

afterEach(() => {
  shell.remove();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  queryClient.clear();
});

function expectSignedOut() {
  expect(vault).toBeNull();
  expect(queryClient.getQueryCache().getAll()).toEqual([]);
  expect(sessionStore.getState()).toMatchObject({
    status: 'signed-out',
    viewer: null,
    bootstrap: null,
  });
  expect(resetAccount).toHaveBeenCalledOnce();
}

describe('signOut', () => {
  it('tells the service, then empties the vault, the cache and the account state', async () => {
    await signOut({ resetAccount });
    expect(service.requests.filter(isLogout)).toHaveLength(1);
    expect(service.requests[0]?.headers.get('Authorization')).toBe('Bearer a');
    expectSignedOut();
    expect(warning).not.toHaveBeenCalled();
  });

  it.each<[string, FakeReply]>([
    ['cannot be reached', 'network-down'],
    ['answers with an error', json(500, { message: 'Server xatosi' })],
  ])('signs out and warns when the service %s', async (_, reply) => {
    service.answer(() => reply);
    await signOut({ resetAccount });
    expectSignedOut();
    expect(warning).toHaveBeenCalledWith(SIGNED_OUT_LOCALLY_TEXT);
  });

  it('forgets the session without a request when told to skip the service, and warns', async () => {
    await signOut({ skipServer: true, resetAccount });
    expect(service.requests).toEqual([]);
    expectSignedOut();
    expect(warning).toHaveBeenCalledWith(SIGNED_OUT_LOCALLY_TEXT);
  });

  it('stays signed in with its cache when the vault cannot be cleared', async () => {
    shell.on(COMMANDS.vault.clear, () => {
      throw new NativeFailure('Credential Manager is unavailable');
    });
    await expect(signOut({ skipServer: true, resetAccount })).rejects.toThrow(
      'Credential Manager is unavailable',
    );
    expect(sessionStore.getState().status).toBe('signed-in');
    expect(queryClient.getQueryData(queryKeys.activity.all)).toEqual({ items: ['old account'] });
    expect(resetAccount).not.toHaveBeenCalled();
    expect(warning).not.toHaveBeenCalled();
  });

  it('drops what a change sent before signing out writes when its answer comes late', async () => {
    let answerChange: (reply: FakeReply) => void = () => undefined;
    service.answer((request) =>
      isLogout(request)
        ? envelope({ revoked: 1 })
        : new Promise<FakeReply>((resolve) => {
            answerChange = resolve;
          }),
    );
    const key = ['unread'];
    const change = new MutationObserver(queryClient, {
      mutationFn: getUnreadCounts,
      onSuccess: (counts) => {
        queryClient.setQueryData(key, counts);
      },
    });
    const changed = change.mutate().catch(() => undefined);

    await signOut({ resetAccount });
    answerChange(envelope({ conversations: 1, messages: 4, mentions: 0, requests: 0 }));
    await changed;

    expect(queryClient.getQueryData(key)).toBeUndefined();
  });
});
