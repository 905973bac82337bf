// Route plans: which stretch of an entry's route the map draws, given where the vehicle is, and
// the key that tells one plan from another.

/** Route keys round each coordinate to 1/2000 of a degree. */
const ROUTE_KEY_STEPS_PER_DEGREE = 2_000;

export interface Position {
  readonly lat: number;
  readonly lng: number;
}

export interface RoutePlan {
  readonly origin: Position;
  readonly destination: Position;
  readonly waypoints: readonly Position[];
  readonly isLive: boolean;
}

export interface RoutePlanInput {
  /** As the service sent it; a status the client does not know plans no live route. */
  readonly status: string;
  readonly pickup: Position;
  readonly dropoff: Position | null;
  readonly vehicle: Position | null;
}

/** A plain copy of a position, whatever object carried it. */
export const at = (position: Position): Position => ({ lat: position.lat, lng: position.lng });

export function planOperationsRoute({
  status,
  pickup,
  dropoff,
  vehicle,
}: RoutePlanInput): RoutePlan | null {
  if (vehicle && status === 'ASSIGNED') {
    return dropoff
      ? { origin: at(vehicle), destination: at(dropoff), waypoints: [at(pickup)], isLive: true }
      : { origin: at(vehicle), destination: at(pickup), waypoints: [], isLive: true };
  }
  if (vehicle && (status === 'ARRIVED' || status === 'IN_PROGRESS')) {
    return dropoff
      ? { origin: at(vehicle), destination: at(dropoff), waypoints: [], isLive: true }
      : null;
  }
  return dropoff
    ? { origin: at(pickup), destination: at(dropoff), waypoints: [], isLive: false }
    : null;
}

const rounded = (degrees: number) =>
  Math.round(degrees * ROUTE_KEY_STEPS_PER_DEGREE) / ROUTE_KEY_STEPS_PER_DEGREE;

export function routeKey(subjectId: string | null, plan: RoutePlan | null): string | null {
  if (subjectId === null || plan === null) return null;
  const positions = [plan.origin, ...plan.waypoints, plan.destination];
  return [
    subjectId,
    plan.isLive ? 'live' : 'preview',
    ...positions.flatMap((position) => [rounded(position.lat), rounded(position.lng)]),
  ].join(':');
}
