import { lazy } from 'react';

export { groupCallRequestStore, personCallRequestStore } from './call-requests';
export { GroupCallWindowLauncher } from './group-call-window-launcher';
export { PersonCallWindowManager } from './person-call-window-manager';
export { LazyCallHistoryPage } from './call-history/lazy-call-history-page';

/** The call window's entry view, its own chunk. */
export const LazyPersonCallWindow = lazy(() => import('./person-call-window'));
/** The group-call window's entry view, its own chunk. */
export const LazyGroupCallWindow = lazy(() => import('./group-call-window'));
