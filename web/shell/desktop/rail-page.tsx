import {
  Alert24Regular,
  Briefcase24Regular,
  Call24Regular,
  ChatMultiple24Regular,
  CompassNorthwest24Regular,
  Folder24Regular,
  Home24Regular,
  News24Regular,
  Settings24Regular,
} from '@fluentui/react-icons';
import { lazy, Suspense, type CSSProperties } from 'react';
import { LazyCallHistoryPage } from '../../calls';
import { useSessionStore } from '../../service/session-store';
import { LazyActivityPage } from '../activity';
import { EmptyState } from '../kit';
import { useWorkspaceStore, type WorkspaceRail } from '../workspace-store';
import { PAGE_PLACE_TEXT, PagePlace } from './page-place';
import { SIDEBAR_ID, SidebarResizer } from './sidebar-resizer';

export const ADMIN_LOADING_TEXT = 'Admin boshqaruvi yuklanmoqda…';
const CHAT_LIST_LABEL = 'Chatlar';

const AdminWorkspace = lazy(() => import('./admin-workspace'));
const DiscoverPage = lazy(() =>
  import('../../feed').then((feed) => ({ default: feed.DiscoverPage })),
);
const BusinessWorkspace = lazy(() => import('../../business'));
const AccountSettingsPage = lazy(() =>
  import('../../settings').then((settings) => ({ default: settings.AccountSettingsPage })),
);
export const BUSINESS_LOADING_TEXT = 'Bizneslaringiz tayyorlanmoqda…';

function HomePage() {
  return <PagePlace title="Bosh sahifa" Icon={Home24Regular} />;
}

/** The chat workspace: the chat list, its resizer and the conversation. */
function ChatWorkspace() {
  const sidebarWidth = useWorkspaceStore((state) => state.sidebarWidth);
  const widthStyle = { '--sidebar-width': `${String(sidebarWidth)}px` } as CSSProperties;
  return (
    <main className="desktop-chat-place">
      <aside
        id={SIDEBAR_ID}
        className="desktop-chat-list-place"
        aria-label={CHAT_LIST_LABEL}
        style={widthStyle}
      >
        <EmptyState
          icon={<ChatMultiple24Regular aria-hidden="true" />}
          title={CHAT_LIST_LABEL}
          description={PAGE_PLACE_TEXT}
        />
      </aside>
      <SidebarResizer />
      <section className="desktop-conversation-place" aria-label="Suhbat" />
    </main>
  );
}

function AdminPage() {
  const isSuperAdmin = useSessionStore((state) => state.viewer?.isSuperAdmin === true);
  if (!isSuperAdmin) return <HomePage />;
  return (
    <Suspense
      fallback={
        <main className="admin-workspace admin-workspace-loading">{ADMIN_LOADING_TEXT}</main>
      }
    >
      <AdminWorkspace />
    </Suspense>
  );
}

/** The page of a rail value; pages take no arguments and read the stores they need. */
export function RailPage({ rail }: { readonly rail: WorkspaceRail }) {
  switch (rail) {
    case 'messages':
      return <ChatWorkspace />;
    case 'home':
      return <HomePage />;
    case 'business':
      return (
        <Suspense
          fallback={
            <main className="business-picker-page business-loading" aria-busy="true">
              <Briefcase24Regular aria-hidden="true" />
              {BUSINESS_LOADING_TEXT}
            </main>
          }
        >
          <BusinessWorkspace />
        </Suspense>
      );
    case 'admin':
      return <AdminPage />;
    case 'feed':
      return <PagePlace title="Lenta" Icon={News24Regular} />;
    case 'discover':
      return (
        <Suspense fallback={<PagePlace title="Kashf" Icon={CompassNorthwest24Regular} />}>
          <DiscoverPage />
        </Suspense>
      );
    case 'activity':
      return <LazyActivityPage fallback={<PagePlace title="Faollik" Icon={Alert24Regular} />} />;
    case 'files':
      return <PagePlace title="Fayllar" Icon={Folder24Regular} />;
    case 'settings':
      return (
        <Suspense fallback={<PagePlace title="Sozlamalar" Icon={Settings24Regular} />}>
          <AccountSettingsPage />
        </Suspense>
      );
    case 'calls':
      return (
        <LazyCallHistoryPage fallback={<PagePlace title="Qo'ng'iroqlar" Icon={Call24Regular} />} />
      );
  }
}
