import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, installFakeService } from '../../service/fake-service.test-support';
import { signInAs } from '../../service/signed-in.test-support';
import type { UserSummary } from '../../service/types';
import { userSummaryJson } from '../../service/types/fixtures.test-support';
import {
  ADD_SKIPPED_TEXT,
  memberChangesKey,
  SESSION_CLOSED_TEXT,
  useMemberChanges,
} from './use-member-changes';

const user = { ...userSummaryJson(), id: 'u-vali', displayName: 'Vali Alimov' } as UserSummary;

function renderChanges(client: QueryClient) {
  const wrapper = ({ children }: { readonly children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  return renderHook(() => useMemberChanges('c1'), { wrapper });
}

let client: QueryClient;

beforeEach(() => {
  client = new QueryClient();
  signInAs('u-first');
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('useMemberChanges', () => {
  it('fails a change with "Hisob sessiyasi yopildi" once another account signed in', async () => {
    const service = installFakeService(() => envelope({ added: ['u-vali'], skipped: [] }));
    const { result } = renderChanges(client);
    const run = result.current.run;
    const onSuccess = vi.fn();
    signInAs('u-second');
    act(() => {
      run({ kind: 'add', user }, onSuccess);
    });
    await waitFor(() => {
      const [mutation] = client
        .getMutationCache()
        .findAll({ mutationKey: memberChangesKey('c1', 'u-first'), exact: true });
      expect(mutation?.state.error?.message).toBe(SESSION_CLOSED_TEXT);
    });
    expect(service.requests).toEqual([]);
    expect(onSuccess).not.toHaveBeenCalled();
  });

  it('fails an addition the service skipped instead of reporting it done', async () => {
    installFakeService(() => envelope({ added: [], skipped: ['u-vali'] }));
    const { result } = renderChanges(client);
    act(() => {
      result.current.run({ kind: 'add', user });
    });
    await waitFor(() => {
      expect(result.current.failed.map((state) => state.error?.message)).toEqual([
        ADD_SKIPPED_TEXT,
      ]);
    });
    expect(result.current.latest.get('u-vali')?.status).toBe('error');
  });

  it('starts one change per user however often it is asked', async () => {
    const service = installFakeService(() => envelope({ added: ['u-vali'], skipped: [] }));
    const { result } = renderChanges(client);
    act(() => {
      result.current.run({ kind: 'add', user });
      result.current.run({ kind: 'add', user });
    });
    await waitFor(() => {
      expect(result.current.latest.get('u-vali')?.status).toBe('success');
    });
    expect(service.requests.filter((request) => request.method === 'POST')).toHaveLength(1);
  });
});
