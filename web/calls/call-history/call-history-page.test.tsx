import { QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  type FakeService,
} from '../../service/fake-service.test-support';
import { createQueryClient } from '../../service/query-client';
import { workspaceStore } from '../../kit/workspace-store';
import { personCallRequestStore } from '../shared/call-requests';
import CallHistoryPage, { CALL_HISTORY_TEXTS } from './call-history-page';

type Status = 'RINGING' | 'ACTIVE' | 'ENDED';

function callJson(
  id: string,
  role: 'CALLER' | 'CALLEE',
  status: Status,
  endReason: string | null,
  extra: Record<string, unknown> = {},
) {
  return {
    id,
    conversationId: `c-${id}`,
    kind: 'AUDIO',
    status,
    endReason,
    peer: { id: `u-${id}`, username: null, displayName: `Odam ${id}`, avatarUrl: null },
    createdAt: '2026-12-10T08:00:00Z',
    ringingAt: null,
    answeredAt: null,
    endedAt: null,
    durationSec: null,
    endedByViewer: null,
    viewer: { role, actions: [] },
    ...extra,
  };
}

function pageOf(items: unknown[], nextCursor: string | null) {
  return envelope({ items, nextCursor, hasMore: nextCursor !== null });
}

let service: FakeService | undefined;

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  service = undefined;
  personCallRequestStore.getState().consume();
});

function showHistory(first: unknown[], nextCursor: string | null = null) {
  service = installFakeService(() => pageOf(first, nextCursor));
  render(
    <QueryClientProvider client={createQueryClient()}>
      <CallHistoryPage />
    </QueryClientProvider>,
  );
}

const missedButton = () => screen.getByRole('button', { name: "O'tkazib yuborilgan" });

describe('the call history', () => {
  it('shows each status as the viewer sees it, the missed ones marked', async () => {
    showHistory([
      callJson('a', 'CALLER', 'RINGING', null),
      callJson('b', 'CALLEE', 'RINGING', null),
      callJson('c', 'CALLEE', 'ACTIVE', null),
      callJson('d', 'CALLEE', 'ENDED', 'CANCELLED'),
      callJson('e', 'CALLER', 'ENDED', 'MISSED'),
    ]);
    const rows = await screen.findAllByRole('listitem');
    const status = (index: number) => rows[index]?.querySelector('.call-history-status');
    expect(status(0)).toHaveTextContent('Chaqirilmoqda');
    expect(status(1)).toHaveTextContent('Kiruvchi');
    expect(status(2)).toHaveTextContent('Davom etmoqda');
    // A callee's call the caller cancelled is missed; the caller's unanswered one is not.
    expect(status(3)).toHaveClass('call-history-missed');
    expect(status(4)).not.toHaveClass('call-history-missed');

    await userEvent.click(missedButton());
    expect(screen.getAllByRole('listitem')).toHaveLength(1);
    expect(missedButton()).toHaveAttribute('aria-pressed', 'true');
  });

  it('shows a duration only when there is one', async () => {
    showHistory([
      callJson('a', 'CALLEE', 'ENDED', 'COMPLETED', { durationSec: 75 }),
      callJson('b', 'CALLEE', 'ENDED', 'COMPLETED', { durationSec: 0 }),
    ]);
    const rows = await screen.findAllByRole('listitem');
    expect(rows[0]?.querySelector('.call-history-time')).toHaveTextContent('1:15');
    expect(rows[1]?.querySelector('.call-history-time span')).toBeNull();
  });

  it('under "missed" with none loaded but more to load, says so and keeps the button', async () => {
    showHistory([callJson('a', 'CALLER', 'ENDED', 'COMPLETED')], 'next');
    await screen.findAllByRole('listitem');
    await userEvent.click(missedButton());
    expect(screen.getByText(CALL_HISTORY_TEXTS.noMissed)).toBeInTheDocument();
    expect(screen.getByText(CALL_HISTORY_TEXTS.notAmongLoaded)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: CALL_HISTORY_TEXTS.more })).toBeInTheDocument();
    // The filter loads nothing by itself.
    expect(service?.requests).toHaveLength(1);
  });

  it('with no calls at all points to the phone button', async () => {
    showHistory([]);
    expect(await screen.findByText(CALL_HISTORY_TEXTS.noCalls)).toBeInTheDocument();
    expect(screen.getByText(CALL_HISTORY_TEXTS.startHint)).toBeInTheDocument();
  });

  it('calls back and opens the conversation of a row', async () => {
    workspaceStore.getState().setRail('calls');
    showHistory([callJson('a', 'CALLEE', 'ENDED', 'COMPLETED', { kind: 'VIDEO' })]);
    const row = await screen.findByRole('listitem');
    await userEvent.click(
      within(row).getByRole('button', { name: "Odam a bilan qayta qo'ng'iroqlashish" }),
    );
    expect(personCallRequestStore.getState().request).toMatchObject({
      calleeId: 'u-a',
      kind: 'VIDEO',
      peer: { displayName: 'Odam a' },
    });

    await userEvent.click(
      within(row).getByRole('button', { name: 'Odam a bilan suhbatni ochish' }),
    );
    expect(workspaceStore.getState()).toMatchObject({
      rail: 'messages',
      conversationId: 'c-a',
    });
  });
});
