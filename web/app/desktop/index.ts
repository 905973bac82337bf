export { DesktopApp } from './desktop-app';
export { DesktopShell } from './desktop-shell';
export { NavigationRail, placeRailMarker } from './navigation-rail';
export { RailItem, type RailItemProps } from './rail-item';
export {
  badgeText,
  RAIL_ITEMS,
  railItemDescription,
  SETTINGS_RAIL_ITEM,
  type RailItemDefinition,
} from './rail-items';
export { RailPage } from './rail-page';
export { SidebarResizer } from './sidebar-resizer';
export { SignOutDialog, type SignOutDialogProps } from '../../kit/sign-out';
export { TitleBar } from './title-bar';
export { useInputModality } from './use-input-modality';
