import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  type FakeReply,
} from '../../service/fake-service.test-support';
import type { QueueState } from '../../service/types';
import { dayKeys } from './appointment-model';
import { QueueCommandBar } from './queue-command-bar';

let client: QueryClient;

function queueOf(date: string, isOpen: boolean): QueueState {
  return {
    date,
    isOpen,
    nowServing: null,
    lastNumber: 0,
    waitingCount: 0,
    capacity: null,
    myTicket: null,
    tickets: null,
  };
}

function wrapper({ children }: { readonly children: ReactNode }) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

beforeEach(() => {
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
});

afterEach(() => {
  cleanup();
  client.clear();
  vi.unstubAllGlobals();
});

describe('opening the queue while the console moves to another day', () => {
  it('writes the answer to the day it was sent for, not to the day now shown', async () => {
    let answer: (reply: FakeReply) => void = () => undefined;
    const service = installFakeService(
      () =>
        new Promise<FakeReply>((resolve) => {
          answer = resolve;
        }),
    );
    const dayA = '2026-03-02';
    const dayB = '2026-03-03';
    client.setQueryData(dayKeys.queueOf('b-1', dayA), queueOf(dayA, false));
    client.setQueryData(dayKeys.queueOf('b-1', dayB), queueOf(dayB, false));
    const view = render(
      <QueueCommandBar businessId="b-1" date={dayA} queue={queueOf(dayA, false)} />,
      {
        wrapper,
      },
    );
    fireEvent.click(screen.getByRole('button', { name: 'Qabulni ochish' }));
    await waitFor(() => {
      expect(service.requests).toHaveLength(1);
    });
    view.rerender(<QueueCommandBar businessId="b-1" date={dayB} queue={queueOf(dayB, false)} />);
    answer(envelope(queueOf(dayA, true)));
    await waitFor(() => {
      expect(client.getQueryData<QueueState>(dayKeys.queueOf('b-1', dayA))?.isOpen).toBe(true);
    });
    expect(client.getQueryData<QueueState>(dayKeys.queueOf('b-1', dayB))).toEqual(
      queueOf(dayB, false),
    );
  });
});
