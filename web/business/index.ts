// The business workspace's public module: the rail page (loaded lazily by the shell) and the
// helpers the workspace's later consoles share.
export { default } from './business-workspace';
export { BusinessFormFeedback } from './shared/business-form-feedback';
export { BusinessLoadError } from './shared/business-load-error';
export { canEditBusiness } from './shared/can-edit-business';
export { useOperationFocus, type OperationFocus } from './shared/operation-focus';
