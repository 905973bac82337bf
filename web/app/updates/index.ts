export { CompatibilityHeartbeat } from './compatibility-heartbeat';
export { HEARTBEAT_INTERVAL_MS, startCompatibilityHeartbeat } from './heartbeat';
export { RequiredUpdateScreen, type RequiredUpdateScreenProps } from './required-update-screen';
export { UpdateNotice } from './update-notice';
export {
  checkForUpdates,
  createUpdateFlow,
  dismissUpdateNotice,
  installUpdate,
  updateStore,
  useUpdateStore,
  type CheckOptions,
  type UpdateFailure,
  type UpdateFlow,
  type UpdateState,
  type UpdateStatus,
} from './update-store';
