import { useCallback, useEffect, useRef, useState, type CSSProperties } from 'react';
import { composerStoreFor } from '../composer';
import { ConversationSurface } from '../conversation';
import { useSessionStore } from '../service/session-store';
import { useWorkspaceStore } from '../kit/workspace-store';
import { ConversationContextMenu } from './conversation-context-menu';
import { ConversationList } from './conversation-list';
import type { MenuRequest } from './conversation-row';
import { subscribeDraftPreviews } from './draft-previews';
import { SidebarHeading } from './sidebar-heading';
import { QuickFilters, SidebarSearch } from './sidebar-search';
import './chats.css';

/** The left column of the messages page: heading, search, filters and the conversation list. */
export function ConversationSidebar() {
  const sidebarWidth = useWorkspaceStore((state) => state.sidebarWidth);
  const viewerId = useSessionStore((state) => state.viewer?.id ?? null);
  const [menu, setMenu] = useState<(MenuRequest & { readonly serial: number }) | null>(null);
  const serial = useRef(0);
  const openMenu = useCallback((request: MenuRequest) => {
    serial.current += 1;
    setMenu({ ...request, serial: serial.current });
  }, []);

  useEffect(
    () => (viewerId === null ? undefined : subscribeDraftPreviews(composerStoreFor(viewerId))),
    [viewerId],
  );

  const widthStyle = { '--sidebar-width': `${String(sidebarWidth)}px` } as CSSProperties;
  return (
    <ConversationSurface
      surface="list"
      id="conversation-sidebar"
      className="conversation-sidebar"
      style={widthStyle}
    >
      <SidebarHeading />
      <SidebarSearch />
      <QuickFilters />
      <ConversationList onMenu={openMenu} />
      {menu !== null && (
        <ConversationContextMenu
          key={menu.serial}
          request={menu}
          onClosed={() => {
            setMenu(null);
          }}
        />
      )}
    </ConversationSurface>
  );
}
