import { lazy } from 'react';

export { groupCallRequestStore, personCallRequestStore } from './shared/call-requests';
export { GroupCallWindowLauncher } from './group/group-call-window-launcher';
export { PersonCallWindowManager } from './person/person-call-window-manager';
export { LazyCallHistoryPage } from './call-history/lazy-call-history-page';

/** The call window's entry view, its own chunk. */
export const LazyPersonCallWindow = lazy(() => import('./person/person-call-window'));
/** The group-call window's entry view, its own chunk. */
export const LazyGroupCallWindow = lazy(() => import('./group/group-call-window'));
