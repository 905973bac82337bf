// The settings subsystem's public module: other folders reach its pages only through here.
export { AccountSettingsPage, SETTINGS_SECTIONS } from './account-settings-page';
export { ProfileLinksCard } from './profile-links-card';
export { ProfileSettings } from './profile-settings';
export { SettingRow, SettingsCard } from './settings-blocks';
export { settingsErrorText } from './settings-error-text';
