import {
  Menu,
  MenuItem,
  MenuList,
  MenuPopover,
  MenuTrigger,
  Tooltip,
} from '@fluentui/react-components';
import {
  Search16Regular,
  Settings16Regular,
  SignOut20Regular,
  TextLineSpacing16Regular,
} from '@fluentui/react-icons';
import { useRef, useState } from 'react';
import { useSessionStore } from '../../service/session-store';
import { Avatar } from '../../kit/avatars';
import { BrandMark, dragRegionProps, WindowControls } from '../../kit';
import { setCommandOpen, setDensity, setRail, useWorkspaceStore } from '../../kit/workspace-store';
import { SIGN_OUT_LABEL, SignOutDialog } from '../../kit/sign-out';

export const SEARCH_TEXT = 'Suhbatlar, odamlar va tezkor amallarni qidiring';
export const ACCOUNT_MENU_LABEL = 'Akkaunt menyusi';
const FALLBACK_NAME = 'Tavlo';

/** The density button names the density it switches to. */
export const DENSITY_TEXTS = {
  compact: { tooltip: "Qulay ko'rinish", label: "Qulay ko'rinishga o'tish" },
  comfortable: { tooltip: "Ixcham ko'rinish", label: "Ixcham ko'rinishga o'tish" },
} as const;

function DensityButton() {
  const density = useWorkspaceStore((state) => state.density);
  const texts = DENSITY_TEXTS[density];
  return (
    <Tooltip content={texts.tooltip} relationship="description" withArrow>
      <button
        type="button"
        className="title-density-button"
        aria-label={texts.label}
        aria-pressed={density === 'compact'}
        onClick={() => {
          setDensity(density === 'compact' ? 'comfortable' : 'compact');
        }}
      >
        <TextLineSpacing16Regular aria-hidden="true" />
      </button>
    </Tooltip>
  );
}

function AccountMenu() {
  const viewer = useSessionStore((state) => state.viewer);
  const [signOutOpen, setSignOutOpen] = useState(false);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const name = viewer?.displayName || FALLBACK_NAME;
  const handle = viewer === null ? null : viewer.username ? `@${viewer.username}` : viewer.phone;

  const closeSignOut = () => {
    setSignOutOpen(false);
    // The menu has closed by now and Fluent may still move focus; ours goes back last.
    requestAnimationFrame(() => {
      triggerRef.current?.focus();
    });
  };

  return (
    <>
      <Menu positioning={{ position: 'below', align: 'end' }}>
        <MenuTrigger disableButtonEnhancement>
          <Tooltip content={ACCOUNT_MENU_LABEL} relationship="inaccessible" withArrow>
            <button ref={triggerRef} type="button" className="title-profile title-profile-button">
              {/* The initials are a picture here: the button is named by its label alone. */}
              <span aria-hidden="true">
                <Avatar src={viewer?.avatarUrl ?? null} name={name} size="sm" online />
              </span>
              <span className="visually-hidden">{ACCOUNT_MENU_LABEL}</span>
            </button>
          </Tooltip>
        </MenuTrigger>
        <MenuPopover className="account-menu">
          <div className="account-menu-header">
            <strong className="account-menu-name">{name}</strong>
            {handle ? <span className="account-menu-handle">{handle}</span> : null}
          </div>
          <MenuList>
            <MenuItem
              icon={<Settings16Regular />}
              onClick={() => {
                setRail('settings');
              }}
            >
              Sozlamalar
            </MenuItem>
            <MenuItem
              icon={<SignOut20Regular />}
              onClick={() => {
                setSignOutOpen(true);
              }}
            >
              {SIGN_OUT_LABEL}
            </MenuItem>
          </MenuList>
        </MenuPopover>
      </Menu>
      <SignOutDialog open={signOutOpen} onClose={closeSignOut} />
    </>
  );
}

export function TitleBar() {
  return (
    <header className="title-bar" {...dragRegionProps}>
      <div className="title-brand" {...dragRegionProps}>
        <BrandMark size={24} />
        <span className="title-brand-name">Tavlo</span>
      </div>
      <button
        type="button"
        className="title-search"
        onClick={() => {
          setCommandOpen(true);
        }}
      >
        <Search16Regular aria-hidden="true" />
        <span className="title-search-text">{SEARCH_TEXT}</span>
        <kbd className="title-search-hint">Ctrl+K</kbd>
      </button>
      <div className="title-actions">
        <DensityButton />
        <AccountMenu />
        <WindowControls />
      </div>
    </header>
  );
}
