import { QueryClient } from '@tanstack/react-query';
import { afterEach, describe, expect, it } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  NOTIFICATION_ACTION_EVENT,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import { createMainWindowSync } from './main-window-sync';

describe('createMainWindowSync', () => {
  let shell: FakeShell | null = null;

  afterEach(() => {
    shell?.remove();
    shell = null;
  });

  it('opens the conversation of a clicked desktop notification while the connection lives', () => {
    shell = installFakeShell();
    shell.on(COMMANDS.notification.registerListener, () => 1);
    const sync = createMainWindowSync(new QueryClient());
    expect(shell.callsOf(COMMANDS.notification.registerListener)).toEqual([
      { command: COMMANDS.notification.registerListener, args: { event: 'actionPerformed' } },
    ]);

    shell.emit(NOTIFICATION_ACTION_EVENT, { extra: { conversationId: 'c7' } });
    expect(shell.callsOf(COMMANDS.window.show)).toHaveLength(1);

    sync.close();
    shell.emit(NOTIFICATION_ACTION_EVENT, { extra: { conversationId: 'c8' } });
    expect(shell.callsOf(COMMANDS.window.show)).toHaveLength(1);
  });
});
