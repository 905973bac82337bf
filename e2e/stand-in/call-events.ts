// Real-time call events the tests hold back and then send in another order, or never: the
// service's events may reach a client late, out of order or not at all, and the call screens must
// catch up by re-reading the call. Holding is per seeded world, so a reset ends it.
import { failure, ok, type Reply } from './reply';
import type { ControlContext, StandInState } from './control-context';
import type { World } from './world';

interface HeldEvent {
  readonly event: string;
  readonly payload: unknown;
  readonly userId: string | undefined;
}

interface EventGate {
  readonly names: ReadonlySet<string>;
  /** Only the events sent to this user are held; every user's when absent. */
  readonly userId: string | undefined;
  readonly held: HeldEvent[];
}

const gates = new WeakMap<World, EventGate>();

/** True when the event is held back instead of being sent now. */
export function holdsCallEvent(
  world: World,
  event: string,
  payload: unknown,
  userId: string | undefined,
): boolean {
  const gate = gates.get(world);
  if (gate === undefined || !gate.names.has(event)) return false;
  if (gate.userId !== undefined && gate.userId !== userId) return false;
  gate.held.push({ event, payload, userId });
  return true;
}

function names(input: ControlContext['input']): string[] | null {
  const events = input.events;
  if (!Array.isArray(events) || events.length === 0) return null;
  const list: unknown[] = events;
  return list.every((name) => typeof name === 'string') ? list : null;
}

type Release = 'held' | 'reversed' | 'drop';

function release(stand: StandInState, how: Release): string[] {
  const gate = gates.get(stand.world);
  gates.delete(stand.world);
  if (gate === undefined || how === 'drop') return [];
  const order = how === 'reversed' ? [...gate.held].reverse() : gate.held;
  for (const { event, payload, userId } of order) stand.emit(event, payload, userId);
  return order.map(({ event }) => event);
}

export const CALL_EVENT_CONTROL_ROUTES = [
  {
    method: 'PUT',
    path: '/calls/events/hold',
    // {events, userId?}: from now on these events (to that user) wait for a release.
    handle: ({ stand, input }: ControlContext): Reply => {
      const held = names(input);
      if (held === null) return failure(400, 'events: a list of names', 'VALIDATION_FAILED');
      const userId = typeof input.userId === 'string' ? input.userId : undefined;
      gates.set(stand.world, { names: new Set(held), userId, held: [] });
      return ok({ holding: held });
    },
  },
  {
    method: 'GET',
    path: '/calls/events/held',
    handle: ({ stand }: ControlContext): Reply =>
      ok((gates.get(stand.world)?.held ?? []).map(({ event }) => event)),
  },
  {
    method: 'POST',
    path: '/calls/events/release',
    // {order}: "held" sends them as they came, "reversed" last first, "drop" never.
    handle: ({ stand, input }: ControlContext): Reply => {
      const order = input.order ?? 'held';
      if (order !== 'held' && order !== 'reversed' && order !== 'drop') {
        return failure(400, 'order: held, reversed or drop', 'VALIDATION_FAILED');
      }
      return ok({ sent: release(stand, order) });
    },
  },
] as const;
