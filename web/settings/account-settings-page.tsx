import { useRef, useState, type MouseEvent } from 'react';
import { LogOut } from 'lucide-react';
import { useSessionStore } from '../service/session-store';
import { Avatar } from '../kit/avatars';
import { Button } from '../kit';
import { SignOutDialog } from '../kit/sign-out';
import { AccountManagementSettings } from './account-management-settings';
import { AppearanceSettings } from './appearance-settings';
import { DeviceSessionsSettings } from './device-sessions-settings';
import { NotificationSettings } from './notification-settings';
import { PrivacySettings } from './privacy-settings';
import { ProfileSettings } from './profile-settings';
import './settings.css';

export type SettingsSectionId =
  'profile' | 'privacy' | 'notifications' | 'sessions' | 'appearance' | 'account';

interface SettingsSection {
  readonly id: SettingsSectionId;
  readonly label: string;
}

export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  { id: 'profile', label: 'Profil va hisob' },
  { id: 'privacy', label: 'Maxfiylik' },
  { id: 'notifications', label: 'Bildirishnomalar' },
  { id: 'sessions', label: 'Kirgan qurilmalar' },
  { id: 'appearance', label: "Ilova ko'rinishi" },
  { id: 'account', label: 'Hisobni boshqarish' },
];

export const PROFILE_SECTION_LINE = "Profilingizni boshqaring va hisob ma'lumotlarini yangilang.";
export const OTHER_SECTION_LINE = "O'zgarishlar hisobingiz bilan sinxronlanadi.";
const OWNER_FALLBACK_NAME = 'Tavlo';

function OwnerCard() {
  const viewer = useSessionStore((state) => state.viewer);
  const name = viewer?.displayName ?? OWNER_FALLBACK_NAME;
  const handle =
    viewer?.username !== null && viewer?.username !== undefined && viewer.username !== ''
      ? `@${viewer.username}`
      : (viewer?.phone ?? '');
  return (
    <div className="account-settings-owner">
      <Avatar src={viewer?.avatarUrl ?? null} name={name} size="md" />
      <div className="account-settings-owner-copy">
        <strong className="account-settings-owner-name">{name}</strong>
        <span className="account-settings-owner-handle">{handle}</span>
      </div>
    </div>
  );
}

function SectionContent({
  section,
  onSignOut,
}: {
  readonly section: SettingsSectionId;
  readonly onSignOut: (origin: HTMLElement) => void;
}) {
  switch (section) {
    case 'profile':
      return <ProfileSettings />;
    case 'privacy':
      return <PrivacySettings />;
    case 'notifications':
      return <NotificationSettings />;
    case 'sessions':
      return <DeviceSessionsSettings />;
    case 'appearance':
      return <AppearanceSettings />;
    case 'account':
      return <AccountManagementSettings onSignOut={onSignOut} />;
  }
}

/** The page of the rail "settings": the sections beside the chosen one, and signing out. */
export function AccountSettingsPage() {
  const [section, setSection] = useState<SettingsSectionId>('profile');
  const [signingOut, setSigningOut] = useState(false);
  // The control that opened the sign-out dialog; focus goes back to it when the dialog closes.
  const signOutOrigin = useRef<HTMLElement | null>(null);
  const current = SETTINGS_SECTIONS.find((entry) => entry.id === section) ?? SETTINGS_SECTIONS[0];

  const openSignOut = (origin: HTMLElement) => {
    signOutOrigin.current = origin;
    setSigningOut(true);
  };

  const closeSignOut = () => {
    setSigningOut(false);
    const origin = signOutOrigin.current;
    requestAnimationFrame(() => {
      origin?.focus();
    });
  };

  return (
    <main className="account-settings-page">
      <aside className="account-settings-sidebar" aria-label="Sozlamalar bo'limlari">
        <header className="account-settings-sidebar-header">
          <h2 className="account-settings-sidebar-title">Sozlamalar</h2>
          <p className="account-settings-sidebar-line">Shaxsiy boshqaruv</p>
        </header>
        <OwnerCard />
        <nav className="account-settings-nav" aria-label="Sozlamalar">
          {SETTINGS_SECTIONS.map((entry) => (
            <button
              key={entry.id}
              type="button"
              className="account-settings-nav-item"
              aria-current={entry.id === section ? 'page' : undefined}
              onClick={() => {
                setSection(entry.id);
              }}
            >
              {entry.label}
            </button>
          ))}
        </nav>
        <Button
          variant="ghost"
          className="account-settings-sign-out"
          onClick={(event: MouseEvent<HTMLButtonElement>) => {
            openSignOut(event.currentTarget);
          }}
        >
          <LogOut aria-hidden="true" />
          Hisobdan chiqish
        </Button>
      </aside>
      <div className="account-settings-content" key={section}>
        <header className="account-settings-header">
          <p className="account-settings-eyebrow">TAVLO · SOZLAMALAR</p>
          <h1 className="account-settings-heading">{current?.label}</h1>
          <p className="account-settings-line">
            {section === 'profile' ? PROFILE_SECTION_LINE : OTHER_SECTION_LINE}
          </p>
        </header>
        <SectionContent section={section} onSignOut={openSignOut} />
      </div>
      <SignOutDialog open={signingOut} onClose={closeSignOut} />
    </main>
  );
}
