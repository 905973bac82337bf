// The dispatchers' live console of taxi trips. The default content of its own lazy chunk.
import { Car } from 'lucide-react';
import { lazy, useCallback, useMemo, useState } from 'react';
import { getTaxiDashboard, type DashboardQuery } from '../service/endpoints';
import type { TaxiDashboard, TaxiDashboardFilter } from '../service/types';
import { TAXI_DASHBOARD_POLLING, TAXI_DASHBOARD_ROOT } from './console-queries';
import { ConsoleLegend, ConsoleShell, DockList } from './console-shell';
import { DispatcherOrderComposer } from './dispatcher-order-composer';
import { TAXI_FILTERS, TAXI_STATUS_LABELS } from './taxi-labels';
import { TaxiTripCard } from './taxi-trip-card';
import { TaxiTripInspector } from './taxi-trip-inspector';
import { useConsoleDashboard, useConsoleSelection, useStableList } from './use-console-dashboard';
import { useDispatchDraft } from './use-dispatch-draft';
import { dashboardTransport } from './worker-transport';

const TaxiOperationsMap = lazy(() => import('./taxi-operations-map'));

const fetchDashboardPage = (request: DashboardQuery<TaxiDashboardFilter>) =>
  getTaxiDashboard(request, dashboardTransport);

export const TAXI_DOCK_TEXTS = {
  loading: 'Safarlar yuklanmoqda',
  failed: 'Safarlar ochilmadi',
  more: "Yana safarlarni ko'rsatish",
  emptySearch: "Qidiruv bo'yicha safar topilmadi",
  empty: "Bu filtrda safar yo'q",
} as const;

export interface TaxiOperationsPageProps {
  readonly onExit: () => void;
}

export default function TaxiOperationsPage({ onExit }: TaxiOperationsPageProps) {
  const [filter, setFilter] = useState<TaxiDashboardFilter>('LIVE');
  const [status, setStatus] = useState('');
  const [search, setSearch] = useState('');
  const draft = useDispatchDraft();
  const dashboard = useConsoleDashboard({
    root: TAXI_DASHBOARD_ROOT,
    filters: { filter, status, search },
    fetchPage: fetchDashboardPage,
    polling: TAXI_DASHBOARD_POLLING,
  });
  const { query, first, pages } = dashboard;
  const trips = useStableList(
    useMemo(() => pages.flatMap((page: TaxiDashboard) => page.trips), [pages]),
  );
  const drivers = first?.drivers ?? NO_DRIVERS;
  const metrics = first?.metrics;
  const ids = useMemo(
    () => (first === undefined ? undefined : trips.map((trip) => trip.id)),
    [first, trips],
  );
  const { selectedId, select, clear } = useConsoleSelection(ids, dashboard.answeredFrom);

  // Memoised: a new handler would redraw every marker.
  const closeDraft = draft.close;
  const selectFromMap = useCallback(
    (id: string) => {
      closeDraft();
      select(id);
    },
    [closeDraft, select],
  );

  let panel;
  if (draft.composing) {
    panel = (
      <DispatcherOrderComposer
        kind="taxi"
        clientNonce={draft.clientNonce}
        points={draft.points}
        pickMode={draft.pickMode}
        resolvingPoint={draft.resolvingPoint}
        onPickModeChange={draft.setPickMode}
        onPointChange={draft.setPoint}
        onClose={draft.close}
        onCreated={(id) => {
          draft.finish();
          select(id);
        }}
      />
    );
  } else if (selectedId !== null) {
    panel = (
      <TaxiTripInspector key={selectedId} tripId={selectedId} drivers={drivers} onClose={clear} />
    );
  } else {
    panel = (
      <ConsoleLegend
        className="delivery-map-legend taxi-map-legend"
        entries={["Yo'lovchi", 'Manzil', 'Yaqin haydovchi', 'Band']}
      />
    );
  }

  return (
    <ConsoleShell
      pageClass="delivery-operations-page taxi-operations-page"
      toolbar={{
        brandClass: 'taxi-brand-control',
        brandIcon: <Car size={18} />,
        eyebrow: 'TAVLO TAXI CONTROL',
        title: 'Dispetcher markazi',
        onExit,
        searchLabel: 'Safarni qidirish',
        searchPlaceholder: 'Telefon, safar kodi, haydovchi, raqam yoki manzil...',
        search,
        onSearch: setSearch,
        online: metrics?.driversOnline ?? 0,
        available: metrics?.driversAvailable ?? 0,
        refreshing: query.isFetching,
        onRefresh: () => {
          void query.refetch();
        },
        onCreate: () => {
          clear();
          draft.open();
        },
      }}
      filterBar={{
        navLabel: 'Safar filtri',
        filters: TAXI_FILTERS,
        filter,
        onFilter: setFilter,
        openIssues: metrics?.openIssues ?? 0,
        statusLabels: TAXI_STATUS_LABELS,
        status,
        onStatus: setStatus,
      }}
      dock={{
        label: 'Taksi safarlari',
        head: filter === 'LIVE' ? 'JONLI DISPETCHERLIK' : 'NATIJALAR',
        countText: `${trips.length} ta safar`,
        liveText: `${metrics?.live ?? 0} faol`,
        liveTitle: 'Jonli safarlar',
        list: (
          <DockList
            texts={TAXI_DOCK_TEXTS}
            pending={query.isPending}
            failed={query.isError}
            searching={dashboard.searching}
            count={trips.length}
            hasMore={query.hasNextPage}
            loadingMore={query.isFetchingNextPage}
            onRetry={() => {
              void query.refetch();
            }}
            onMore={() => {
              void query.fetchNextPage();
            }}
          >
            {trips.map((trip) => (
              <TaxiTripCard
                key={trip.id}
                trip={trip}
                selected={trip.id === selectedId}
                onClick={() => {
                  select(trip.id);
                }}
              />
            ))}
          </DockList>
        ),
        foot: [
          ['Jarayonda', metrics?.inProgress ?? 0],
          ['Haydovchi izlanmoqda', metrics?.searching ?? 0],
          ['Bugun yakunlandi', metrics?.completedToday ?? 0],
          ['Bugun bekor qilindi', metrics?.cancelledToday ?? 0],
        ],
      }}
      panel={panel}
      composing={draft.composing}
      map={
        <TaxiOperationsMap
          trips={trips}
          drivers={drivers}
          selectedTripId={selectedId}
          onSelect={selectFromMap}
          pickMode={draft.composing ? draft.pickMode : null}
          draftPoints={draft.composing ? draft.points : NO_POINTS}
          onMapPointPick={draft.pick}
        />
      }
    />
  );
}

const NO_DRIVERS: readonly never[] = [];
const NO_POINTS = {};
