// A stand-in host for the operations maps and the dispatcher's composer until the consoles
// exist: it owns the draft points and the pick mode as a console does, and shows the lazy map
// only when asked, so the suite can see nothing map-related loads before.
import '../../web/styles/index.css';
import { QueryClientProvider } from '@tanstack/react-query';
import { lazy, Suspense, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { Toaster } from 'sonner';
import { DispatcherOrderComposer } from '../../web/operations/dispatch/dispatcher-order-composer';
import type {
  DispatchKind,
  DraftPoints,
  PointKind,
} from '../../web/operations/dispatch/order-composer-model';
import { queryClient } from '../../web/service/query-client';
import { AttemptKeys } from '../../web/service/write-outcome';
import { storeSession } from '../../web/service/session-bridge';
import type { DeliveryOrder, SessionTokens } from '../../web/service/types';

// The map is a chunk of its own, as in the consoles.
const DeliveryOperationsMap = lazy(
  () => import('../../web/operations/delivery/delivery-operations-map'),
);

const point = (lat: number, lng: number, address: string) => ({ lat, lng, address, note: null });

const ORDERS = [
  {
    id: 'order-chorsu',
    code: 'DL-4821',
    status: 'SEARCHING',
    route: {
      pickup: point(41.3262, 69.2348, 'Chorsu bozori, Olmazor tumani'),
      dropoff: point(41.2919, 69.2867, "Temir yo'l vokzali, Mirobod tumani"),
      distanceM: 6200,
      durationS: 1100,
    },
    restaurant: null,
    issueSummary: { open: 0, total: 0, latestReason: null },
    courier: null,
  },
  {
    id: 'order-lavash',
    code: 'DL-4822',
    status: 'SEARCHING',
    route: {
      pickup: point(41.3389, 69.2858, "Amir Temur ko'chasi 108"),
      dropoff: null,
      distanceM: 0,
      durationS: 0,
    },
    restaurant: {
      orderId: 'f1',
      code: 'F-77',
      name: 'Lavash Markazi',
      phone: null,
      address: null,
      status: 'READY',
    },
    issueSummary: { open: 1, total: 1, latestReason: 'Kechikish' },
    courier: null,
  },
] as unknown as DeliveryOrder[];

interface Host {
  kind: DispatchKind;
  composing: boolean;
  mapShown: boolean;
  selected: string | null;
  created: string[];
}

function OperationsHarness() {
  const [host, setHost] = useState<Host>({
    kind: 'taxi',
    composing: false,
    mapShown: false,
    selected: null,
    created: [],
  });
  const [points, setPoints] = useState<DraftPoints>({});
  // As the consoles keep it: kept with the draft for a retry of the same order, renewed for
  // another order and once an order was made.
  const [creationNonce] = useState(() => new AttemptKeys());
  const [pickMode, setPickMode] = useState<PointKind | null>(null);
  operationsHarness.setHost = (change) => {
    setHost((current) => ({ ...current, ...change }));
  };
  operationsHarness.setPoints = setPoints;
  operationsHarness.state = { host, points, pickMode };
  return (
    <div style={{ display: 'flex', height: '100vh' }}>
      <main style={{ flex: 1, position: 'relative' }}>
        {host.mapShown ? (
          <Suspense fallback={null}>
            <DeliveryOperationsMap
              orders={ORDERS}
              couriers={[]}
              selectedOrderId={host.selected}
              onSelect={(id) => {
                setHost((current) => ({ ...current, selected: id }));
              }}
              pickMode={pickMode}
              draftPoints={points}
              onMapPointPick={(kind, at) => {
                setPoints((current) => ({
                  ...current,
                  [kind]: {
                    ...at,
                    address: `Xaritadan: ${at.lat.toFixed(4)}, ${at.lng.toFixed(4)}`,
                  },
                }));
                setPickMode(null);
              }}
            />
          </Suspense>
        ) : (
          <p>Xarita yopiq</p>
        )}
      </main>
      {host.composing ? (
        <DispatcherOrderComposer
          kind={host.kind}
          attempts={creationNonce}
          points={points}
          pickMode={pickMode}
          resolvingPoints={[]}
          onPickModeChange={setPickMode}
          onPointChange={(kind, next) => {
            setPoints((current) => ({ ...current, [kind]: next }));
          }}
          onClose={() => {
            setHost((current) => ({ ...current, composing: false }));
          }}
          onCreated={(id) => {
            creationNonce.renew();
            setHost((current) => ({
              ...current,
              composing: false,
              created: [...current.created, id],
            }));
          }}
        />
      ) : null}
      <Toaster />
    </div>
  );
}

export interface OperationsHarness {
  begin(tokens: SessionTokens): Promise<void>;
  setHost: (change: Partial<Host>) => void;
  setPoints: (points: DraftPoints) => void;
  state: { host: Host; points: DraftPoints; pickMode: PointKind | null } | null;
}

const operationsHarness: OperationsHarness = {
  async begin(tokens) {
    await storeSession(tokens);
  },
  setHost: () => undefined,
  setPoints: () => undefined,
  state: null,
};

declare global {
  interface Window {
    tavloOperations?: OperationsHarness;
  }
}

window.tavloOperations = operationsHarness;

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <QueryClientProvider client={queryClient}>
      <OperationsHarness />
    </QueryClientProvider>,
  );
}
