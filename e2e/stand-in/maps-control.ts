// The control knobs of the stand-in's Maps script (maps.ts): what the next scripts do, and the
// script requests recorded so far.
import { ok, type Reply } from './reply';
import type { ControlContext } from './control-context';

export const MAPS_CONTROL_ROUTES = [
  {
    method: 'PUT',
    path: '/maps/knobs',
    handle: ({ stand, input }: ControlContext): Reply => {
      const { failLoads, ...knobs } = input;
      stand.world.maps.knobs = knobs;
      stand.world.maps.failLoads = typeof failLoads === 'number' ? failLoads : 0;
      return ok({ ok: true });
    },
  },
  {
    method: 'GET',
    path: '/maps/requests',
    handle: ({ stand }: ControlContext): Reply => ok(stand.world.maps.requests),
  },
];
