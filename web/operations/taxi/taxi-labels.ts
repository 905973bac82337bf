// The taxi console's status labels, filters and progress actions.
import type { TaxiTripAdvance } from '../../service/endpoints';
import type { DispatchStatus, TaxiDashboardFilter, TaxiTripAction } from '../../service/types';
import type { ConsoleFilter } from '../console/console-shell';

export const TAXI_STATUS_LABELS: Readonly<Record<DispatchStatus, string>> = {
  SEARCHING: 'Haydovchi izlanmoqda',
  ASSIGNED: 'Haydovchi biriktirilgan',
  ARRIVED: 'Haydovchi yetib keldi',
  IN_PROGRESS: 'Safarda',
  COMPLETED: 'Yakunlangan',
  CANCELLED: 'Bekor qilingan',
  EXPIRED: 'Muddati tugagan',
  NO_SHOW: "Yo'lovchi chiqmadi",
};

export const TAXI_FILTERS: readonly ConsoleFilter<TaxiDashboardFilter>[] = [
  { id: 'LIVE', label: 'Jonli' },
  { id: 'TODAY', label: 'Bugun' },
  { id: 'UNASSIGNED', label: 'Haydovchisiz' },
  { id: 'SCHEDULED', label: 'Rejalangan' },
  { id: 'ISSUES', label: 'Murojaatlar' },
  { id: 'MINE', label: 'Men yaratgan' },
  { id: 'ALL', label: 'Barchasi' },
];

export type ProgressIcon = 'location' | 'navigation' | 'check' | 'stop';

export interface TripProgressAction {
  readonly action: TaxiTripAction;
  readonly status: TaxiTripAdvance;
  readonly label: string;
  readonly icon: ProgressIcon;
  readonly variant: 'secondary' | 'danger';
}

export const TRIP_PROGRESS_ACTIONS: readonly TripProgressAction[] = [
  {
    action: 'ARRIVE',
    status: 'ARRIVED',
    label: 'Yetib keldi',
    icon: 'location',
    variant: 'secondary',
  },
  {
    action: 'START',
    status: 'IN_PROGRESS',
    label: 'Safarni boshlash',
    icon: 'navigation',
    variant: 'secondary',
  },
  {
    action: 'COMPLETE',
    status: 'COMPLETED',
    label: 'Safarni yakunlash',
    icon: 'check',
    variant: 'secondary',
  },
  {
    action: 'NO_SHOW',
    status: 'NO_SHOW',
    label: "Yo'lovchi chiqmadi",
    icon: 'stop',
    variant: 'danger',
  },
];

/** The progress buttons a trip offers, in the table's order. */
export function progressActionsOf(actions: readonly string[]): TripProgressAction[] {
  return TRIP_PROGRESS_ACTIONS.filter((each) => actions.includes(each.action));
}

/** A missing passenger count means one passenger. */
export const passengersOf = (count: number | null) => count ?? 1;
export const PASSENGERS_SUFFIX = " yo'lovchi";

export const ETA_UNKNOWN_TEXT = 'ETA —';

/** An offer's arrival estimate in whole minutes rounded up; none or zero is unknown. */
export function offerEta(etaSeconds: number | null): string {
  if (etaSeconds === null || etaSeconds <= 0) return ETA_UNKNOWN_TEXT;
  return `${Math.ceil(etaSeconds / 60)} daq`;
}

export const WAITING_DRIVER_TEXT = 'Haydovchi kutilmoqda';

/** What a trip without a driver waits on: its active offers, else a driver. */
export function waitingText(activeOffers: number): string {
  return activeOffers > 0 ? `${activeOffers} taklif faol` : WAITING_DRIVER_TEXT;
}

export const CANCEL_REASON_MIN = 3;
export const CANCEL_CONFIRM_TEXT = "Safarni bekor qilib, haydovchini bo'shatasizmi?";

export const canCancelWith = (reason: string) => reason.trim().length >= CANCEL_REASON_MIN;
