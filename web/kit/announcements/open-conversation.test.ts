import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { workspaceStore } from '../workspace-store';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  type FakeShell,
  NOTIFICATION_ACTION_EVENT,
} from '../../service/native/fake-shell.test-support';
import {
  notificationActionConversation,
  openConversationFromNotification,
  startNotificationActions,
} from './open-conversation';

const {
  registerListener: REGISTER_NOTIFICATION_LISTENER,
  removeListener: REMOVE_NOTIFICATION_LISTENER,
} = COMMANDS.notification;
const WINDOW_COMMANDS = [
  COMMANDS.window.show,
  COMMANDS.window.unminimize,
  COMMANDS.window.setFocus,
];

let shell: FakeShell | null = null;

beforeEach(() => {
  workspaceStore.setState({
    rail: 'home',
    conversationId: null,
    inboxOpen: true,
    conversationSearchOpen: true,
  });
});

afterEach(() => {
  shell?.remove();
  shell = null;
  vi.restoreAllMocks();
});

describe('openConversationFromNotification', () => {
  it('selects the conversation in the messages rail, then shows, restores and focuses the window', async () => {
    shell = installFakeShell({ windowLabel: 'main' });
    for (const command of WINDOW_COMMANDS) shell.on(command, () => null);

    await openConversationFromNotification('c1');

    expect(workspaceStore.getState()).toMatchObject({
      rail: 'messages',
      conversationId: 'c1',
      inboxOpen: false,
      conversationSearchOpen: false,
    });
    expect(shell.calls).toEqual(
      WINDOW_COMMANDS.map((command) => ({ command, args: { label: 'main' } })),
    );
  });

  it('goes on with the next window command when one fails', async () => {
    shell = installFakeShell();
    shell.on(COMMANDS.window.show, () => {
      throw new NativeFailure('window not found');
    });
    shell.on(COMMANDS.window.unminimize, () => null);
    shell.on(COMMANDS.window.setFocus, () => null);

    await expect(openConversationFromNotification('c1')).resolves.toBeUndefined();
    expect(shell.calls.map((call) => call.command)).toEqual(WINDOW_COMMANDS);
  });

  it("focuses the page's window outside the desktop shell", async () => {
    const focus = vi.spyOn(window, 'focus').mockImplementation(() => undefined);
    await openConversationFromNotification('c2');
    expect(focus).toHaveBeenCalledOnce();
    expect(workspaceStore.getState().conversationId).toBe('c2');
  });
});

describe('notificationActionConversation', () => {
  it.each([
    ['the conversation', { conversationId: 'c1' }, 'c1'],
    ['no text', { conversationId: 42 }, null],
    ['no conversation', {}, null],
  ])('reads %s', (_case, extra, expected) => {
    expect(notificationActionConversation(extra)).toBe(expected);
  });
});

describe('startNotificationActions', () => {
  it('registers for clicks, opens the clicked conversation, and removes the registration at the end', async () => {
    shell = installFakeShell();
    shell.on(REGISTER_NOTIFICATION_LISTENER, () => 7);
    shell.on(REMOVE_NOTIFICATION_LISTENER, () => null);
    const open = vi.fn();

    const stop = startNotificationActions(open);
    await vi.waitFor(() => {
      expect(shell?.callsOf(REGISTER_NOTIFICATION_LISTENER)).toHaveLength(1);
    });
    shell.emit(NOTIFICATION_ACTION_EVENT, {
      id: 1,
      actionId: 'tap',
      extra: { conversationId: 'c1' },
    });
    shell.emit(NOTIFICATION_ACTION_EVENT, { id: 2, actionId: 'tap', extra: {} });
    await Promise.resolve();
    stop();
    shell.emit(NOTIFICATION_ACTION_EVENT, {
      id: 3,
      actionId: 'tap',
      extra: { conversationId: 'c3' },
    });

    expect(open.mock.calls).toEqual([['c1']]);
    expect(shell.callsOf(REMOVE_NOTIFICATION_LISTENER)).toEqual([
      { command: REMOVE_NOTIFICATION_LISTENER, args: { event: 'actionPerformed', id: 7 } },
    ]);
  });

  it('removes a registration that completes after the connection ended', async () => {
    shell = installFakeShell();
    let answer: (id: number) => void = () => undefined;
    const registered = new Promise<number>((resolve) => {
      answer = resolve;
    });
    shell.on(REGISTER_NOTIFICATION_LISTENER, () => registered);
    shell.on(REMOVE_NOTIFICATION_LISTENER, () => null);

    const stop = startNotificationActions(vi.fn());
    stop();
    expect(shell.callsOf(REMOVE_NOTIFICATION_LISTENER)).toEqual([]);
    answer(9);

    await vi.waitFor(() => {
      expect(shell?.callsOf(REMOVE_NOTIFICATION_LISTENER).map((call) => call.args)).toEqual([
        { event: 'actionPerformed', id: 9 },
      ]);
    });
  });

  it('does nothing outside the desktop shell', () => {
    const stop = startNotificationActions(vi.fn());
    expect(stop).not.toThrow();
  });
});
