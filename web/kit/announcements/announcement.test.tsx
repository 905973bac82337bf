import { QueryClient } from '@tanstack/react-query';
import { act, cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Toaster } from 'sonner';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { workspaceStore } from '../workspace-store';
import { forgetNotificationPermissionRequest } from '../../service/native/notifications';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import { queryKeys } from '../../service/query-keys';
import { notifyNewMessage } from './announcement';

const { isPermissionGranted: IS_PERMISSION_GRANTED, requestPermission: REQUEST_PERMISSION } =
  COMMANDS.notification;
const NOTIFY = COMMANDS.notification.notify;
import { dismissMessageToasts } from './message-toast';
import {
  conversation,
  messageNew,
  VIEWER_ID,
} from '../../service/cache-sync/fixtures.test-support';

type Permission = NotificationPermission | 'absent';

let client: QueryClient;
let shell: FakeShell | null;
let focused: boolean;

function setNotificationPermission(permission: Permission): void {
  if (permission === 'absent') {
    vi.stubGlobal('Notification', undefined);
    return;
  }
  vi.stubGlobal('Notification', { permission });
}

function desktopShell(answers: { granted?: boolean; request?: string } = {}): FakeShell {
  const installed = installFakeShell();
  installed.on(IS_PERMISSION_GRANTED, () => answers.granted ?? false);
  installed.on(REQUEST_PERMISSION, () => answers.request ?? 'granted');
  installed.on(NOTIFY, () => null);
  for (const command of [
    COMMANDS.window.show,
    COMMANDS.window.unminimize,
    COMMANDS.window.setFocus,
  ]) {
    installed.on(command, () => null);
  }
  shell = installed;
  return installed;
}

function openConversation(rail: 'messages' | 'home', conversationId: string | null): void {
  workspaceStore.setState({ rail, conversationId });
}

async function announce(change: Record<string, unknown> = {}): Promise<void> {
  await act(async () => {
    await notifyNewMessage(messageNew(change), VIEWER_ID, client);
    // The toast library hands new toasts to its list on the next turn.
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

function notified(): unknown[] {
  return shell?.callsOf(NOTIFY).map((call) => call.args) ?? [];
}

function toasts(): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>('.desktop-message-toast')];
}

beforeAll(() => {
  // jsdom has no pointer capture; the toast library captures the pointer on every press.
  if ('setPointerCapture' in Element.prototype) return;
  Object.assign(Element.prototype, {
    setPointerCapture: () => undefined,
    releasePointerCapture: () => undefined,
  });
});

beforeEach(() => {
  client = new QueryClient();
  shell = null;
  focused = true;
  vi.spyOn(document, 'hasFocus').mockImplementation(() => focused);
  setNotificationPermission('default');
  forgetNotificationPermissionRequest();
  openConversation('messages', null);
  render(<Toaster />);
});

afterEach(() => {
  act(() => {
    dismissMessageToasts();
  });
  cleanup();
  shell?.remove();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('which messages are announced, and how', () => {
  const own = { sender: { id: VIEWER_ID, username: null, displayName: 'Aziz', avatarUrl: null } };
  it.each([
    ["the viewer's own message, focused", own, true, 'nothing'],
    ["the viewer's own message, unfocused", own, false, 'nothing'],
    ['a system message, focused', { type: 'SYSTEM' }, true, 'nothing'],
    ['a system message, unfocused', { type: 'SYSTEM' }, false, 'nothing'],
    ["another user's message, focused", {}, true, 'toast'],
    ["another user's message, unfocused", {}, false, 'desktop'],
  ])('%s: %s', async (_case, change, hasFocus, expected) => {
    desktopShell({ granted: true });
    focused = hasFocus;

    await announce(change);

    expect(toasts().length > 0 ? 'toast' : notified().length > 0 ? 'desktop' : 'nothing').toBe(
      expected,
    );
  });

  it.each([
    ['the same conversation open in the messages rail', 'messages', 'c1', 'nothing'],
    ['another conversation open', 'messages', 'c2', 'toast'],
    ['the conversation selected but another rail shown', 'home', 'c1', 'toast'],
  ] as const)('in a focused window with %s: %s', async (_case, rail, selected, expected) => {
    desktopShell({ granted: true });
    openConversation(rail, selected);

    await announce();

    expect(toasts().length > 0 ? 'toast' : 'nothing').toBe(expected);
    expect(notified()).toEqual([]);
  });

  it('sends a desktop notification for the open conversation when the window is unfocused', async () => {
    desktopShell({ granted: true });
    openConversation('messages', 'c1');
    focused = false;

    await announce();

    expect(notified()).toHaveLength(1);
  });

  // A mute is read against the clock, which these cases pin; each mute is set from that instant.
  const NOW = Date.parse('2026-12-15T12:00:00Z');
  const mutedUntil = (fromNow: number) => new Date(NOW + fromNow).toISOString();

  it.each([
    ['notifications off', { notifyLevel: 'NONE' as const }],
    ['muted until later', { mutedUntil: mutedUntil(3_600_000) }],
  ])('announces nothing in a conversation with %s', async (_case, change) => {
    vi.setSystemTime(NOW);
    desktopShell({ granted: true });
    client.setQueryData(queryKeys.conversation.detail('c1'), conversation(change));

    await announce();
    focused = false;
    await announce();

    expect(toasts()).toEqual([]);
    expect(notified()).toEqual([]);
  });

  it('announces again once a mute has run out', async () => {
    vi.setSystemTime(NOW);
    client.setQueryData(
      queryKeys.conversation.detail('c1'),
      conversation({ mutedUntil: mutedUntil(-1_000) }),
    );
    await announce();
    expect(toasts()).toHaveLength(1);
  });

  it('gives an unfocused page outside the desktop shell no announcement at all', async () => {
    focused = false;
    await announce();
    expect(toasts()).toEqual([]);
  });
});

describe('the desktop notification', () => {
  beforeEach(() => {
    focused = false;
  });

  it('carries the sender, the preview and the conversation', async () => {
    desktopShell({ granted: true });

    await announce({ body: 'Kechqurun   uchrashamiz' });

    expect(notified()).toEqual([
      {
        options: {
          title: 'Dilnoza',
          body: 'Kechqurun uchrashamiz',
          largeBody: 'Kechqurun uchrashamiz',
          summary: 'Tavlo xabari',
          group: 'c1',
          autoCancel: true,
          extra: { conversationId: 'c1' },
        },
      },
    ]);
  });

  it.each([
    ['granted by the page', 'granted', undefined, undefined, 1, 0, 0],
    ['refused by the page and when asked', 'denied', undefined, 'denied', 0, 0, 1],
    ['granted by the shell', 'default', true, undefined, 1, 1, 0],
    ['granted when asked', 'default', false, 'granted', 1, 1, 1],
    ['refused when asked', 'default', false, 'denied', 0, 1, 1],
    ['asked through the shell without a page permission', 'absent', false, 'granted', 1, 1, 1],
  ] as const)(
    'is sent when permission is %s',
    async (_case, permission, granted, request, sent, queried, requested) => {
      setNotificationPermission(permission);
      const installed = desktopShell({ granted, request });

      await announce();

      expect(notified()).toHaveLength(sent);
      expect(installed.callsOf(IS_PERMISSION_GRANTED)).toHaveLength(queried);
      expect(installed.callsOf(REQUEST_PERMISSION)).toHaveLength(requested);
    },
  );

  it('asks for the permission once per window, however many messages come', async () => {
    const installed = desktopShell({ granted: false, request: 'denied' });

    await announce();
    await announce({ id: 'm2' });
    await announce({ id: 'm3' });

    expect(installed.callsOf(REQUEST_PERMISSION)).toHaveLength(1);
    expect(notified()).toEqual([]);
  });

  it('asks again after a request that failed rather than answered', async () => {
    const installed = desktopShell({ granted: false });
    let failing = true;
    installed.on(REQUEST_PERMISSION, () => {
      if (failing) throw new NativeFailure('notification service unavailable');
      return 'granted';
    });

    await announce();
    failing = false;
    await announce();

    expect(installed.callsOf(REQUEST_PERMISSION)).toHaveLength(2);
    expect(notified()).toHaveLength(1);
  });

  it('shows nothing when sending fails', async () => {
    const installed = desktopShell({ granted: true });
    installed.on(NOTIFY, () => {
      throw new NativeFailure('no notification daemon');
    });

    await expect(announce()).resolves.toBeUndefined();
    expect(toasts()).toEqual([]);
  });
});

describe('the in-app toast', () => {
  it('shows the sender\'s name, "hozir" and the preview', async () => {
    await announce({ body: 'Salom!' });

    const [shown] = toasts();
    if (!shown) throw new Error('no toast');
    expect(within(shown).getByText('Dilnoza').tagName).toBe('STRONG');
    within(shown).getByText('hozir');
    within(shown).getByText('Salom!');
    expect(shown.closest('.desktop-message-toast-shell')).not.toBeNull();
  });

  it('replaces the toast of the same conversation with the later message', async () => {
    await announce({ body: 'Birinchi' });
    await announce({ id: 'm2', body: 'Ikkinchi' });

    expect(toasts()).toHaveLength(1);
    within(toasts()[0] ?? document.body).getByText('Ikkinchi');
  });

  it('keeps one toast per conversation', async () => {
    await announce();
    await announce({ id: 'm2', conversationId: 'c2' });
    expect(toasts()).toHaveLength(2);
  });

  it('opens the conversation and goes away when pressed', async () => {
    const user = userEvent.setup();
    openConversation('home', null);
    await announce({ body: 'Salom!' });

    await user.click(screen.getByRole('button', { name: /Dilnoza/ }));

    expect(workspaceStore.getState()).toMatchObject({ rail: 'messages', conversationId: 'c1' });
    await vi.waitFor(() => {
      expect(toasts()).toEqual([]);
    });
  });

  it('closes without opening anything', async () => {
    const user = userEvent.setup();
    openConversation('home', null);
    await announce();

    await user.click(screen.getByRole('button', { name: 'Bildirishnomani yopish' }));

    expect(workspaceStore.getState()).toMatchObject({ rail: 'home', conversationId: null });
    await vi.waitFor(() => {
      expect(toasts()).toEqual([]);
    });
  });
});
