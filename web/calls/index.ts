import { lazy } from 'react';

export {
  groupCallRequestStore,
  personCallRequestStore,
  type GroupCallRequest,
  type PersonCallRequest,
} from './call-requests';
export {
  CALL_PHASES,
  callEndText,
  callHistoryStatusText,
  callPhaseText,
  formatCallElapsed,
  isMissedCall,
  type CallPhase,
  type CallPhaseTextInput,
} from './call-texts';
export { CallToneGenerator, callTones, type CueKind, type LoopingToneKind } from './call-tones';
export { settleWithin } from './call-window';
export { GroupCallWindowLauncher } from './group-call-window-launcher';
export { loadCallMedia, type CallMediaModule } from './load-call-media';
export { PersonCallWindowManager } from './person-call-window-manager';
export { LazyCallHistoryPage } from './call-history/lazy-call-history-page';
export { PERSON_CALL_WINDOW_LABEL } from './person-call-window-options';

/** The call window's entry view, its own chunk. */
export const LazyPersonCallWindow = lazy(() => import('./person-call-window'));
/** The group-call window's entry view, its own chunk. */
export const LazyGroupCallWindow = lazy(() => import('./group-call-window'));
