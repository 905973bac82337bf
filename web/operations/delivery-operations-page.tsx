// The dispatchers' live console of delivery orders. The default content of its own lazy chunk.
import { Package } from 'lucide-react';
import { lazy, useCallback, useMemo, useState } from 'react';
import { getDeliveryDashboard, type DashboardQuery } from '../service/endpoints';
import type { DeliveryDashboard, DeliveryDashboardFilter } from '../service/types';
import { DELIVERY_DASHBOARD_POLLING, DELIVERY_DASHBOARD_ROOT } from './console-queries';
import { ConsoleLegend, ConsoleShell, DockList } from './console-shell';
import { DELIVERY_FILTERS, DELIVERY_STATUS_LABELS } from './delivery-labels';
import { DeliveryOrderCard } from './delivery-order-card';
import { DeliveryOrderInspector } from './delivery-order-inspector';
import { DispatcherOrderComposer } from './dispatcher-order-composer';
import { useConsoleDashboard, useConsoleSelection, useStableList } from './use-console-dashboard';
import { useDispatchDraft } from './use-dispatch-draft';
import { dashboardTransport } from './worker-transport';

const DeliveryOperationsMap = lazy(() => import('./delivery-operations-map'));

const fetchDashboardPage = (request: DashboardQuery<DeliveryDashboardFilter>) =>
  getDeliveryDashboard(request, dashboardTransport);

export const DELIVERY_DOCK_TEXTS = {
  loading: 'Buyurtmalar yuklanmoqda',
  failed: 'Buyurtmalar ochilmadi',
  more: "Yana buyurtmalarni ko'rsatish",
  emptySearch: "Qidiruv bo'yicha buyurtma topilmadi",
  empty: "Bu filtrda buyurtma yo'q",
} as const;

export interface DeliveryOperationsPageProps {
  readonly onExit: () => void;
}

export default function DeliveryOperationsPage({ onExit }: DeliveryOperationsPageProps) {
  const [filter, setFilter] = useState<DeliveryDashboardFilter>('LIVE');
  const [status, setStatus] = useState('');
  const [search, setSearch] = useState('');
  const draft = useDispatchDraft();
  const dashboard = useConsoleDashboard({
    root: DELIVERY_DASHBOARD_ROOT,
    filters: { filter, status, search },
    fetchPage: fetchDashboardPage,
    polling: DELIVERY_DASHBOARD_POLLING,
  });
  const { query, first } = dashboard;
  const { pages } = dashboard;
  const orders = useStableList(
    useMemo(() => pages.flatMap((page: DeliveryDashboard) => page.orders), [pages]),
  );
  const couriers = first?.couriers ?? NO_COURIERS;
  const metrics = first?.metrics;
  const ids = useMemo(
    () => (first === undefined ? undefined : orders.map((order) => order.id)),
    [first, orders],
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
        kind="delivery"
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
      <DeliveryOrderInspector
        key={selectedId}
        orderId={selectedId}
        couriers={couriers}
        onClose={clear}
      />
    );
  } else {
    panel = (
      <ConsoleLegend
        className="delivery-map-legend"
        entries={['Restoran', 'Olib ketish', 'Qabul', 'Kuryer']}
      />
    );
  }

  return (
    <ConsoleShell
      pageClass="delivery-operations-page"
      toolbar={{
        brandIcon: <Package size={18} />,
        eyebrow: 'TAVLO OPERATIONS',
        title: 'Yetkazish markazi',
        onExit,
        searchLabel: 'Buyurtmani qidirish',
        searchPlaceholder: 'Telefon, buyurtma, kuryer yoki restoran...',
        search,
        onSearch: setSearch,
        online: metrics?.couriersOnline ?? 0,
        available: metrics?.couriersAvailable ?? 0,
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
        navLabel: 'Buyurtma filtri',
        filters: DELIVERY_FILTERS,
        filter,
        onFilter: setFilter,
        openIssues: metrics?.openIssues ?? 0,
        statusLabels: DELIVERY_STATUS_LABELS,
        status,
        onStatus: setStatus,
      }}
      dock={{
        label: 'Yetkazish buyurtmalari',
        head: filter === 'LIVE' ? 'JONLI NAVBAT' : 'NATIJALAR',
        countText: `${orders.length} ta buyurtma`,
        liveText: `${metrics?.live ?? 0} faol`,
        liveTitle: 'Jonli yetkazishlar',
        list: (
          <DockList
            texts={DELIVERY_DOCK_TEXTS}
            pending={query.isPending}
            failed={query.isError}
            searching={dashboard.searching}
            count={orders.length}
            hasMore={query.hasNextPage}
            loadingMore={query.isFetchingNextPage}
            onRetry={() => {
              void query.refetch();
            }}
            onMore={() => {
              void query.fetchNextPage();
            }}
          >
            {orders.map((order) => (
              <DeliveryOrderCard
                key={order.id}
                order={order}
                selected={order.id === selectedId}
                onClick={() => {
                  select(order.id);
                }}
              />
            ))}
          </DockList>
        ),
        foot: [
          ['Bugun yakunlandi', metrics?.completedToday ?? 0],
          ['Kuryer izlanmoqda', metrics?.searching ?? 0],
        ],
      }}
      panel={panel}
      composing={draft.composing}
      map={
        <DeliveryOperationsMap
          orders={orders}
          couriers={couriers}
          selectedOrderId={selectedId}
          onSelect={selectFromMap}
          pickMode={draft.composing ? draft.pickMode : null}
          draftPoints={draft.composing ? draft.points : NO_POINTS}
          onMapPointPick={draft.pick}
        />
      }
    />
  );
}

const NO_COURIERS: readonly never[] = [];
const NO_POINTS = {};
