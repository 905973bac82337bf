// The main window's synchronisation of one real-time connection: the service layer's cache
// synchronisation, with new messages announced by the shell and the clicks on desktop
// notifications opening their conversation while the connection lives.
import type { QueryClient } from '@tanstack/react-query';
import { createCacheSync, type CacheSyncOptions } from '../../service/cache-sync';
import type { ChatSync } from '../../service/realtime';
import { notifyNewMessage, startNotificationActions } from '../announcements';

const announceNewMessage: CacheSyncOptions['announce'] = (payload, viewerId) => {
  void notifyNewMessage(payload, viewerId);
};

export function createMainWindowSync(client: QueryClient): ChatSync {
  const stopNotificationActions = startNotificationActions();
  const sync = createCacheSync(client, { announce: announceNewMessage });
  return {
    connected: () => {
      sync.connected();
    },
    event: (name, payload) => {
      sync.event(name, payload);
    },
    focused: () => {
      sync.focused();
    },
    close: () => {
      stopNotificationActions();
      sync.close();
    },
  };
}
