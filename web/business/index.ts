// The business workspace's public module: the rail page (loaded lazily by the shell) and the
// helpers the workspace's later consoles share.
export { default } from './business-workspace';
export { BusinessFormFeedback } from './business-form-feedback';
export { BusinessLoadError } from './business-load-error';
export { canEditBusiness } from './can-edit-business';
export { todayDateKey } from './today-date-key';
export { useOperationFocus, type OperationFocus } from './operation-focus';
