import { Shield } from 'lucide-react';
import { useState } from 'react';
import { joinClassNames } from '../kit';
import { AdminOverview } from './admin-overview';
import { ADMIN_SECTIONS, type AdminSectionId } from './admin-sections';
import { BannersScreen, CampaignsScreen } from './ads-screens';
import { DriverApplicationsScreen } from './drivers-screen';
import { FeatureFlagsScreen, ModeratorsScreen, OperatorsScreen } from './permission-screens';
import { ReportsScreen } from './reports-screen';
import { UsersScreen } from './users-screen';
import './admin.css';

function SectionScreen({
  section,
  go,
}: {
  readonly section: AdminSectionId;
  readonly go: (section: AdminSectionId) => void;
}) {
  switch (section) {
    case 'overview':
      return <AdminOverview go={go} />;
    case 'reports':
      return <ReportsScreen />;
    case 'users':
      return <UsersScreen />;
    case 'drivers':
      return <DriverApplicationsScreen />;
    case 'operators':
      return <OperatorsScreen />;
    case 'staff':
      return <ModeratorsScreen />;
    case 'flags':
      return <FeatureFlagsScreen />;
    case 'campaigns':
      return <CampaignsScreen />;
    case 'banners':
      return <BannersScreen />;
  }
}

/** The super administrators' workspace: sections on the left, the chosen one on the right. */
export function AdminWorkspace() {
  const [section, setSection] = useState<AdminSectionId>('overview');
  return (
    <main className="admin-workspace">
      <nav className="admin-nav" aria-label="Super admin bo'limlari">
        <div className="admin-brand">
          <Shield aria-hidden="true" size={22} />
          <div className="admin-brand-text">
            <strong>Super admin</strong>
            <span>Tavlo boshqaruvi</span>
          </div>
        </div>
        <ul className="admin-nav-list" aria-label="Admin navigatsiyasi">
          {ADMIN_SECTIONS.map(({ id, label, group, Icon }, index) => (
            <li key={id}>
              {ADMIN_SECTIONS[index - 1]?.group === group ? null : (
                <span className="admin-nav-group">{group}</span>
              )}
              <button
                type="button"
                className={joinClassNames('admin-nav-item', id === section && 'is-active')}
                aria-current={id === section ? 'page' : undefined}
                title={label}
                onClick={() => {
                  setSection(id);
                }}
              >
                <Icon aria-hidden="true" size={18} />
                <span className="admin-nav-label">{label}</span>
              </button>
            </li>
          ))}
        </ul>
      </nav>
      <div className="admin-main">
        <div className="admin-topbar">
          <span>Tavlo / Super admin</span>
          <span className="admin-status">
            <span aria-hidden="true">·</span> Boshqaruv markazi
          </span>
        </div>
        <div className="admin-section">
          <SectionScreen key={section} section={section} go={setSection} />
        </div>
      </div>
    </main>
  );
}
