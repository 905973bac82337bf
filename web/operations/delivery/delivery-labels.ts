// The delivery console's status labels and filters.
import type { DeliveryDashboardFilter, DispatchStatus } from '../../service/types';
import type { ConsoleFilter } from '../console/console-shell';

export const DELIVERY_STATUS_LABELS: Readonly<Record<DispatchStatus, string>> = {
  SEARCHING: 'Kuryer izlanmoqda',
  ASSIGNED: 'Kuryer biriktirilgan',
  ARRIVED: 'Kuryer yetib keldi',
  IN_PROGRESS: "Yo'lda",
  COMPLETED: 'Yakunlangan',
  CANCELLED: 'Bekor qilingan',
  EXPIRED: 'Muddati tugagan',
  NO_SHOW: 'Topshirish amalga oshmadi',
};

export const DELIVERY_FILTERS: readonly ConsoleFilter<DeliveryDashboardFilter>[] = [
  { id: 'LIVE', label: 'Jonli' },
  { id: 'TODAY', label: 'Bugun' },
  { id: 'UNASSIGNED', label: 'Kuryersiz' },
  { id: 'ISSUES', label: 'Muammolar' },
  { id: 'MINE', label: 'Men yaratgan' },
  { id: 'ALL', label: 'Barchasi' },
];
