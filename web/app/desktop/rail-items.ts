// The navigation rail's items as data: the page each one shows, its label and its Fluent icon
// pair (outline while not selected, filled while selected).
import {
  Alert24Filled,
  Alert24Regular,
  Briefcase24Filled,
  Briefcase24Regular,
  Call24Filled,
  Call24Regular,
  ChatMultiple24Filled,
  ChatMultiple24Regular,
  CompassNorthwest24Filled,
  CompassNorthwest24Regular,
  Folder24Filled,
  Folder24Regular,
  Home24Filled,
  Home24Regular,
  News24Filled,
  News24Regular,
  Settings24Filled,
  Settings24Regular,
  ShieldTask24Filled,
  ShieldTask24Regular,
  type FluentIcon,
} from '@fluentui/react-icons';
import type { WorkspaceRail } from '../../kit/workspace-store';

export interface RailItemDefinition {
  readonly rail: WorkspaceRail;
  readonly label: string;
  readonly Icon: FluentIcon;
  readonly ActiveIcon: FluentIcon;
  /** Shown only to super administrators. */
  readonly superAdminOnly?: boolean;
}

export const RAIL_ITEMS: readonly RailItemDefinition[] = [
  { rail: 'activity', label: 'Faollik', Icon: Alert24Regular, ActiveIcon: Alert24Filled },
  {
    rail: 'messages',
    label: 'Chat',
    Icon: ChatMultiple24Regular,
    ActiveIcon: ChatMultiple24Filled,
  },
  { rail: 'calls', label: "Qo'ng'iroqlar", Icon: Call24Regular, ActiveIcon: Call24Filled },
  { rail: 'files', label: 'Fayllar', Icon: Folder24Regular, ActiveIcon: Folder24Filled },
  { rail: 'home', label: 'Bosh sahifa', Icon: Home24Regular, ActiveIcon: Home24Filled },
  { rail: 'feed', label: 'Lenta', Icon: News24Regular, ActiveIcon: News24Filled },
  {
    rail: 'discover',
    label: 'Kashf',
    Icon: CompassNorthwest24Regular,
    ActiveIcon: CompassNorthwest24Filled,
  },
  { rail: 'business', label: 'Biznes', Icon: Briefcase24Regular, ActiveIcon: Briefcase24Filled },
  {
    rail: 'admin',
    label: 'Admin',
    Icon: ShieldTask24Regular,
    ActiveIcon: ShieldTask24Filled,
    superAdminOnly: true,
  },
];

export const SETTINGS_RAIL_ITEM: RailItemDefinition = {
  rail: 'settings',
  label: 'Sozlamalar',
  Icon: Settings24Regular,
  ActiveIcon: Settings24Filled,
};

export const ADMIN_DESCRIPTION = 'Super admin';
export const UNREAD_DESCRIPTION_SUFFIX = " ta o'qilmagan xabar";

/** What the item's tooltip says: its label, with the unread count for the chats. */
export function railItemDescription(item: RailItemDefinition, unreadMessages: number): string {
  if (item.rail === 'admin') return ADMIN_DESCRIPTION;
  if (item.rail === 'messages' && unreadMessages > 0) {
    return `${item.label} · ${String(unreadMessages)}${UNREAD_DESCRIPTION_SUFFIX}`;
  }
  return item.label;
}

/** The count on a badge: the number, or "99+" above 99. */
export function badgeText(count: number): string {
  return count > 99 ? '99+' : String(count);
}
