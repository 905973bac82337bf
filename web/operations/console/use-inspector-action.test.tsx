import { QueryClient, QueryClientProvider, useQuery } from '@tanstack/react-query';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useInspectorAction, useIssueUpdated } from './use-inspector-action';

vi.mock('sonner', () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

interface Detail {
  readonly status: string;
}

const detailKey = ['delivery-order', 'o-1'] as const;
let client: QueryClient;
let polls: ((detail: Detail) => void)[];

function wrapper({ children }: { readonly children: ReactNode }) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

// The inspector's detail query, whose every fetch waits until the test answers it.
function useDetailAndAction() {
  const detail = useQuery({
    queryKey: detailKey,
    queryFn: () =>
      new Promise<Detail>((resolve) => {
        polls.push(resolve);
      }),
  });
  return {
    detail: detail.data,
    action: useInspectorAction<Detail>(detailKey, 'delivery-operations'),
    issueUpdated: useIssueUpdated(detailKey, 'delivery-operations'),
  };
}

beforeEach(() => {
  polls = [];
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
});

afterEach(() => {
  cleanup();
  client.clear();
});

async function withPollInFlight() {
  const view = renderHook(useDetailAndAction, { wrapper });
  await waitFor(() => {
    expect(polls).toHaveLength(1);
  });
  act(() => {
    polls[0]?.({ status: 'SEARCHING' });
  });
  await waitFor(() => {
    expect(view.result.current.detail).toEqual({ status: 'SEARCHING' });
  });
  // A poll leaves before the action's answer and comes back after it, with the older state.
  void client.refetchQueries({ queryKey: detailKey });
  await waitFor(() => {
    expect(polls).toHaveLength(2);
  });
  return view;
}

describe("an inspector's answer against an older poll still in flight", () => {
  it("keeps the action's answer", async () => {
    const view = await withPollInFlight();
    act(() => {
      view.result.current.action.perform({
        run: () => Promise.resolve({ detail: { status: 'CANCELLED' }, message: 'Bekor qilindi' }),
        failure: "Bo'lmadi",
      });
    });
    await waitFor(() => {
      expect(view.result.current.detail).toEqual({ status: 'CANCELLED' });
    });
    act(() => {
      polls[1]?.({ status: 'SEARCHING' });
    });
    await waitFor(() => {
      expect(client.getQueryState(detailKey)?.fetchStatus).toBe('idle');
    });
    expect(view.result.current.detail).toEqual({ status: 'CANCELLED' });
  });

  it("keeps an issue card's change", async () => {
    const view = await withPollInFlight();
    act(() => {
      view.result.current.issueUpdated({ status: 'RESOLVED' });
    });
    await waitFor(() => {
      expect(view.result.current.detail).toEqual({ status: 'RESOLVED' });
    });
    act(() => {
      polls[1]?.({ status: 'SEARCHING' });
    });
    await waitFor(() => {
      expect(client.getQueryState(detailKey)?.fetchStatus).toBe('idle');
    });
    expect(view.result.current.detail).toEqual({ status: 'RESOLVED' });
  });
});
