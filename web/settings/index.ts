// The settings subsystem's public module: other folders reach its pages only through here.
export { AccountSettingsPage } from './account-settings-page';
