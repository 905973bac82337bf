// The consoles the business hub opens; each is a chunk of its own with its map loaded later, and
// nothing here fetches the Maps script before a map is shown.
import { lazy } from 'react';

export const DeliveryOperationsPage = lazy(() => import('./delivery/delivery-operations-page'));
export const TaxiOperationsPage = lazy(() => import('./taxi/taxi-operations-page'));
