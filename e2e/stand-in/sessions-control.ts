// The stand-in forgets every session it issued, as the service does when it restarts with an
// empty session table: every token is then unknown, refreshes are refused and sockets dropped.

import { ok, type Reply } from './reply';
import type { ControlContext } from './control-context';

export const SESSION_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/sessions/forget',
    handle: ({ stand }: ControlContext): Reply => {
      const forgotten = stand.world.sessions.splice(0).length;
      stand.io.disconnectSockets(true);
      return ok({ forgotten });
    },
  },
] as const;
