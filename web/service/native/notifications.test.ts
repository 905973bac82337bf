import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { COMMANDS, installFakeShell, type FakeShell } from './fake-shell.test-support';
import { notificationActionExtra, showDesktopNotification } from './notifications';

const NOTIFICATION = {
  title: 'Aziz',
  body: 'Salom',
  largeBody: 'Salom',
  summary: 'Tavlo xabari',
  group: 'c1',
  autoCancel: true,
  extra: { conversationId: 'c1' },
};

describe('notificationActionExtra', () => {
  it.each([
    [
      'the extra of the action',
      { id: 3, actionId: 'tap', extra: { conversationId: 'c1' } },
      { conversationId: 'c1' },
    ],
    ['the extra of the notification', { notification: { extra: { a: 1 } } }, { a: 1 }],
    ['an empty extra', { id: 3, actionId: 'tap', extra: {} }, {}],
    ['an extra that is no object', { extra: 'c1' }, null],
    ['nothing', null, null],
  ])('reads %s', (_case, payload, expected) => {
    expect(notificationActionExtra(payload)).toEqual(expected);
  });
});

describe('showDesktopNotification in a plain browser', () => {
  it('shows nothing and asks nothing', async () => {
    await expect(showDesktopNotification(NOTIFICATION)).resolves.toBeUndefined();
  });
});

describe('showDesktopNotification in the desktop shell', () => {
  let shell: FakeShell;

  beforeEach(() => {
    shell = installFakeShell();
  });

  afterEach(() => {
    shell.remove();
  });

  it('is not sent when no longer wanted once permission is there', async () => {
    shell.on(COMMANDS.notification.isPermissionGranted, () => true);
    await showDesktopNotification(NOTIFICATION, () => false);
    expect(shell.callsOf(COMMANDS.notification.notify)).toEqual([]);
  });
});
