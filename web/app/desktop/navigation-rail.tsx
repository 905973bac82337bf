import { Tooltip } from '@fluentui/react-components';
import { ArrowSync20Regular } from '@fluentui/react-icons';
import { useCallback, useLayoutEffect, useRef } from 'react';
import { useSessionStore } from '../../service/session-store';
import { joinClassNames } from '../../kit';
import { checkForUpdates, useUpdateStore, type UpdateStatus } from '../updates';
import {
  openBusiness,
  setInboxOpen,
  setRail,
  useWorkspaceStore,
  type WorkspaceRail,
} from '../../kit/workspace-store';
import { RailItem } from './rail-item';
import { RAIL_ITEMS, railItemDescription, SETTINGS_RAIL_ITEM } from './rail-items';

export const RAIL_LABEL = "Asosiy bo'limlar";
export const UPDATE_BUTTON_LABEL = 'Yangilanishlarni tekshirish';
/** Half the marker's height: the marker is centred on the current item. */
const MARKER_HALF_HEIGHT = 12;

function chooseRail(rail: WorkspaceRail): void {
  switch (rail) {
    case 'messages':
      // In the narrow layout the list shows first, even with a conversation selected.
      setInboxOpen(true);
      setRail(rail);
      return;
    case 'business':
      // Raised even when the business rail is shown, so the workspace returns to its picker.
      openBusiness();
      return;
    case 'home':
    case 'admin':
    case 'feed':
    case 'discover':
    case 'activity':
    case 'files':
    case 'settings':
    case 'calls':
      setRail(rail);
      return;
  }
}

function isUpdateBusy(status: UpdateStatus): boolean {
  return status === 'checking' || status === 'downloading' || status === 'installing';
}

function UpdateButton() {
  const status = useUpdateStore((state) => state.status);
  return (
    <Tooltip content={UPDATE_BUTTON_LABEL} relationship="label" positioning="after" withArrow>
      <button
        type="button"
        className="rail-mini rail-update"
        aria-label={UPDATE_BUTTON_LABEL}
        disabled={isUpdateBusy(status)}
        onClick={() => void checkForUpdates({ manual: true })}
      >
        <ArrowSync20Regular
          aria-hidden="true"
          className={joinClassNames(status === 'checking' && 'spin')}
        />
        {status === 'available' ? <span className="rail-update-dot" aria-hidden="true" /> : null}
      </button>
    </Tooltip>
  );
}

/** Centres the marker on the item marked current inside `block`, or hides it when there is none. */
export function placeRailMarker(block: HTMLElement): void {
  const current = block.querySelector<HTMLElement>('[aria-current="page"]');
  if (current === null) {
    block.setAttribute('data-marker', 'off');
    return;
  }
  block.setAttribute('data-marker', 'on');
  const y = current.offsetTop + current.offsetHeight / 2 - MARKER_HALF_HEIGHT;
  block.style.setProperty('--rail-marker-y', `${String(y)}px`);
}

export function NavigationRail() {
  const rail = useWorkspaceStore((state) => state.rail);
  const showAdmin = useSessionStore((state) => state.viewer?.isSuperAdmin === true);
  const unreadMessages = useSessionStore((state) => state.bootstrap?.unread.messages ?? 0);
  const itemsRef = useRef<HTMLDivElement>(null);

  const placeMarker = useCallback(() => {
    if (itemsRef.current) placeRailMarker(itemsRef.current);
  }, []);

  useLayoutEffect(() => {
    placeMarker();
  }, [rail, showAdmin, placeMarker]);

  useLayoutEffect(() => {
    window.addEventListener('resize', placeMarker);
    return () => {
      window.removeEventListener('resize', placeMarker);
    };
  }, [placeMarker]);

  const items = RAIL_ITEMS.filter((item) => showAdmin || item.superAdminOnly !== true);

  return (
    <nav className="activity-rail" aria-label={RAIL_LABEL}>
      <div className="rail-items" ref={itemsRef}>
        <span className="rail-marker" aria-hidden="true" />
        {items.map((item) => (
          <RailItem
            key={item.rail}
            label={item.label}
            Icon={item.Icon}
            ActiveIcon={item.ActiveIcon}
            selected={rail === item.rail}
            description={railItemDescription(item, unreadMessages)}
            badge={item.rail === 'messages' ? unreadMessages : 0}
            onClick={() => {
              chooseRail(item.rail);
            }}
          />
        ))}
      </div>
      <div className="rail-footer">
        <RailItem
          label={SETTINGS_RAIL_ITEM.label}
          Icon={SETTINGS_RAIL_ITEM.Icon}
          ActiveIcon={SETTINGS_RAIL_ITEM.ActiveIcon}
          selected={rail === SETTINGS_RAIL_ITEM.rail}
          description={railItemDescription(SETTINGS_RAIL_ITEM, unreadMessages)}
          onClick={() => {
            chooseRail(SETTINGS_RAIL_ITEM.rail);
          }}
        />
        <UpdateButton />
      </div>
    </nav>
  );
}
