// The dispatchers' live console of taxi trips. The default content of its own lazy chunk.
import { Car } from 'lucide-react';
import { lazy } from 'react';
import { getTaxiDashboard, type DashboardQuery } from '../../service/endpoints';
import type { Driver, TaxiDashboard, TaxiDashboardFilter, TaxiTrip } from '../../service/types';
import { ConsolePage, type ConsoleKind } from '../console/console-page';
import { TAXI_DASHBOARD_POLLING, TAXI_DASHBOARD_ROOT } from '../console/console-queries';
import { TAXI_FILTERS, TAXI_STATUS_LABELS } from './taxi-labels';
import { TaxiTripCard } from './taxi-trip-card';
import { TaxiTripInspector } from './taxi-trip-inspector';
import { dashboardTransport } from '../console/worker-transport';

const TaxiOperationsMap = lazy(() => import('./taxi-operations-map'));

export const TAXI_DOCK_TEXTS = {
  loading: 'Safarlar yuklanmoqda',
  failed: 'Safarlar ochilmadi',
  more: "Yana safarlarni ko'rsatish",
  emptySearch: "Qidiruv bo'yicha safar topilmadi",
  empty: "Bu filtrda safar yo'q",
} as const;

const TAXI_CONSOLE: ConsoleKind<
  TaxiDashboardFilter,
  TaxiDashboard['metrics'],
  TaxiDashboard,
  TaxiTrip,
  Driver
> = {
  dispatchKind: 'taxi',
  pageClass: 'delivery-operations-page taxi-operations-page',
  dashboard: {
    root: TAXI_DASHBOARD_ROOT,
    polling: TAXI_DASHBOARD_POLLING,
    fetchPage: (request: DashboardQuery<TaxiDashboardFilter>) =>
      getTaxiDashboard(request, dashboardTransport),
    entriesOf: (page) => page.trips,
    vehiclesOf: (page) => page.drivers,
  },
  toolbar: {
    brandClass: 'taxi-brand-control',
    brandIcon: <Car size={18} />,
    eyebrow: 'TAVLO TAXI CONTROL',
    title: 'Dispetcher markazi',
    searchLabel: 'Safarni qidirish',
    searchPlaceholder: 'Telefon, safar kodi, haydovchi, raqam yoki manzil...',
    online: (metrics) => metrics.driversOnline,
    available: (metrics) => metrics.driversAvailable,
  },
  filterBar: {
    navLabel: 'Safar filtri',
    filters: TAXI_FILTERS,
    initial: 'LIVE',
    statusLabels: TAXI_STATUS_LABELS,
  },
  dock: {
    label: 'Taksi safarlari',
    liveHead: 'JONLI DISPETCHERLIK',
    countText: (count) => `${count} ta safar`,
    liveTitle: 'Jonli safarlar',
    texts: TAXI_DOCK_TEXTS,
    foot: [
      ['Jarayonda', (metrics) => metrics.inProgress],
      ['Haydovchi izlanmoqda', (metrics) => metrics.searching],
      ['Bugun yakunlandi', (metrics) => metrics.completedToday],
      ['Bugun bekor qilindi', (metrics) => metrics.cancelledToday],
    ],
  },
  legend: {
    className: 'delivery-map-legend taxi-map-legend',
    entries: ["Yo'lovchi", 'Manzil', 'Yaqin haydovchi', 'Band'],
  },
  card: (trip, selected, onClick) => (
    <TaxiTripCard trip={trip} selected={selected} onClick={onClick} />
  ),
  inspector: (tripId, drivers, onClose) => (
    <TaxiTripInspector tripId={tripId} drivers={drivers} onClose={onClose} />
  ),
  map: ({ entries, vehicles, selectedId, ...view }) => (
    <TaxiOperationsMap trips={entries} drivers={vehicles} selectedTripId={selectedId} {...view} />
  ),
};

export interface TaxiOperationsPageProps {
  readonly onExit: () => void;
}

export default function TaxiOperationsPage({ onExit }: TaxiOperationsPageProps) {
  return <ConsolePage kind={TAXI_CONSOLE} onExit={onExit} />;
}
