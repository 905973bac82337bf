// The dispatchers' live console of delivery orders. The default content of its own lazy chunk.
import { Package } from 'lucide-react';
import { lazy } from 'react';
import { getDeliveryDashboard, type DashboardQuery } from '../../service/endpoints';
import type {
  Courier,
  DeliveryDashboard,
  DeliveryDashboardFilter,
  DeliveryOrder,
} from '../../service/types';
import { ConsolePage, type ConsoleKind } from '../console/console-page';
import { DELIVERY_DASHBOARD_POLLING, DELIVERY_DASHBOARD_ROOT } from '../console/console-queries';
import { DELIVERY_FILTERS, DELIVERY_STATUS_LABELS } from './delivery-labels';
import { DeliveryOrderCard } from './delivery-order-card';
import { DeliveryOrderInspector } from './delivery-order-inspector';
import { dashboardTransport } from '../console/worker-transport';

const DeliveryOperationsMap = lazy(() => import('./delivery-operations-map'));

export const DELIVERY_DOCK_TEXTS = {
  loading: 'Buyurtmalar yuklanmoqda',
  failed: 'Buyurtmalar ochilmadi',
  more: "Yana buyurtmalarni ko'rsatish",
  emptySearch: "Qidiruv bo'yicha buyurtma topilmadi",
  empty: "Bu filtrda buyurtma yo'q",
} as const;

const DELIVERY_CONSOLE: ConsoleKind<
  DeliveryDashboardFilter,
  DeliveryDashboard['metrics'],
  DeliveryDashboard,
  DeliveryOrder,
  Courier
> = {
  dispatchKind: 'delivery',
  pageClass: 'delivery-operations-page',
  dashboard: {
    root: DELIVERY_DASHBOARD_ROOT,
    polling: DELIVERY_DASHBOARD_POLLING,
    fetchPage: (request: DashboardQuery<DeliveryDashboardFilter>) =>
      getDeliveryDashboard(request, dashboardTransport),
    entriesOf: (page) => page.orders,
    vehiclesOf: (page) => page.couriers,
  },
  toolbar: {
    brandIcon: <Package size={18} />,
    eyebrow: 'TAVLO OPERATIONS',
    title: 'Yetkazish markazi',
    searchLabel: 'Buyurtmani qidirish',
    searchPlaceholder: 'Telefon, buyurtma, kuryer yoki restoran...',
    online: (metrics) => metrics.couriersOnline,
    available: (metrics) => metrics.couriersAvailable,
  },
  filterBar: {
    navLabel: 'Buyurtma filtri',
    filters: DELIVERY_FILTERS,
    initial: 'LIVE',
    statusLabels: DELIVERY_STATUS_LABELS,
  },
  dock: {
    label: 'Yetkazish buyurtmalari',
    liveHead: 'JONLI NAVBAT',
    countText: (count) => `${count} ta buyurtma`,
    liveTitle: 'Jonli yetkazishlar',
    texts: DELIVERY_DOCK_TEXTS,
    foot: [
      ['Bugun yakunlandi', (metrics) => metrics.completedToday],
      ['Kuryer izlanmoqda', (metrics) => metrics.searching],
    ],
  },
  legend: {
    className: 'delivery-map-legend',
    entries: ['Restoran', 'Olib ketish', 'Qabul', 'Kuryer'],
  },
  card: (order, selected, onClick) => (
    <DeliveryOrderCard order={order} selected={selected} onClick={onClick} />
  ),
  inspector: (orderId, couriers, onClose) => (
    <DeliveryOrderInspector orderId={orderId} couriers={couriers} onClose={onClose} />
  ),
  map: ({ entries, vehicles, selectedId, ...view }) => (
    <DeliveryOperationsMap
      orders={entries}
      couriers={vehicles}
      selectedOrderId={selectedId}
      {...view}
    />
  ),
};

export interface DeliveryOperationsPageProps {
  readonly onExit: () => void;
}

export default function DeliveryOperationsPage({ onExit }: DeliveryOperationsPageProps) {
  return <ConsolePage kind={DELIVERY_CONSOLE} onExit={onExit} />;
}
