import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ConversationViewerState } from '../service/types';
import { ConversationContextMenu, MENU_TEXTS } from './conversation-context-menu';
import { chat } from './fixtures.test-support';

// Whether a mute until a later time still holds depends on the hour.
beforeEach(() => {
  vi.useFakeTimers({ now: Date.parse('2026-12-17T12:00:00Z'), toFake: ['Date'] });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the mute item of the conversation menu', () => {
  it.each<[string, Partial<ConversationViewerState>, string]>([
    ['notifications on', {}, MENU_TEXTS.mute],
    ['notifications off', { notifyLevel: 'NONE' }, MENU_TEXTS.unmute],
    ['muted until later', { mutedUntil: '2026-12-17T13:00:00Z' }, MENU_TEXTS.unmute],
    ['a mute that has run out', { mutedUntil: '2026-12-17T11:00:00Z' }, MENU_TEXTS.mute],
  ])('%s', async (_, viewer, label) => {
    const request = {
      conversation: chat({ viewer }),
      x: 0,
      y: 0,
      returnFocus: document.body,
    };
    render(
      <QueryClientProvider client={new QueryClient()}>
        <ConversationContextMenu request={request} onClosed={() => undefined} />
      </QueryClientProvider>,
    );
    expect(await screen.findByRole('menuitem', { name: label })).toBeTruthy();
  });
});
