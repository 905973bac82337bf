import {
  Alert24Regular,
  Briefcase24Regular,
  Call24Regular,
  CompassNorthwest24Regular,
  Folder24Regular,
  Home24Regular,
  News24Regular,
  Settings24Regular,
} from '@fluentui/react-icons';
import { lazy, Suspense } from 'react';
import { LazyCallHistoryPage } from '../../calls';
import { useSessionStore } from '../../service/session-store';
import { LazyActivityPage } from '../../activity';
import { LazyFilesPage } from '../../files';
import { LazyHomePage } from '../../home';
import type { WorkspaceRail } from '../../kit/workspace-store';
import { PagePlace } from './page-place';

export const ADMIN_LOADING_TEXT = 'Admin boshqaruvi yuklanmoqda…';

const AdminWorkspace = lazy(() => import('./admin-workspace'));
const ChatWorkspace = lazy(() => import('./chat-workspace'));
const DiscoverPage = lazy(() =>
  import('../../feed').then((feed) => ({ default: feed.DiscoverPage })),
);
const FeedPage = lazy(() => import('../../feed').then((feed) => ({ default: feed.FeedPage })));
const BusinessWorkspace = lazy(() => import('../../business'));
const AccountSettingsPage = lazy(() =>
  import('../../settings').then((settings) => ({ default: settings.AccountSettingsPage })),
);
export const BUSINESS_LOADING_TEXT = 'Bizneslaringiz tayyorlanmoqda…';

function HomePage() {
  return <LazyHomePage fallback={<PagePlace title="Bosh sahifa" Icon={Home24Regular} />} />;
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
      return (
        <Suspense fallback={<main className="desktop-chat-place" aria-busy="true" />}>
          <ChatWorkspace />
        </Suspense>
      );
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
      return (
        <Suspense fallback={<PagePlace title="Lenta" Icon={News24Regular} />}>
          <FeedPage />
        </Suspense>
      );
    case 'discover':
      return (
        <Suspense fallback={<PagePlace title="Kashf" Icon={CompassNorthwest24Regular} />}>
          <DiscoverPage />
        </Suspense>
      );
    case 'activity':
      return <LazyActivityPage fallback={<PagePlace title="Faollik" Icon={Alert24Regular} />} />;
    case 'files':
      return <LazyFilesPage fallback={<PagePlace title="Fayllar" Icon={Folder24Regular} />} />;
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
