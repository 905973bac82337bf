// The hub's page for one business: the side panel with its tabs, the top line with the business's
// name and availability, and the chosen section, with the texts and tabs they share.
import { useQuery, type UseQueryResult } from '@tanstack/react-query';
import { ArrowLeft, BadgeCheck, Loader2, MessageCircle, Plus } from 'lucide-react';
import { lazy, Suspense, type ReactNode } from 'react';
import type { Appointment, Business, ManagedBusiness } from '../service/types';
import { Button, EmptyState, useTodayDateKey } from '../kit';
import { setRail } from '../kit/workspace-store';
import { BusinessAvailabilityControl } from './business-availability-control';
import { BusinessCatalogue } from './catalogue/business-catalogue';
import { BusinessLoadError } from './shared/business-load-error';
import { BusinessOverview, addressOf, type BookingMode } from './business-overview';
import {
  APPOINTMENTS_REFETCH_MS,
  managedBusinessQuery,
  todayAppointmentsQuery,
} from './shared/business-queries';
import { BusinessSettings } from './settings/business-settings';
import { useOperationFocus } from './shared/operation-focus';
import { OperationFocusContext } from './shared/operation-focus-context';

// The day's consoles are their own chunks: most visits to the hub never open them.
const AppointmentsConsole = lazy(() => import('./appointments/appointments-console'));
const FoodVenueConsole = lazy(() => import('./food/food-venue-console'));

export type BusinessSection =
  'overview' | 'appointments' | 'services' | 'team' | 'food' | 'settings';

export const WORKSPACE_TEXTS = {
  listLoading: 'Bizneslaringiz tayyorlanmoqda…',
  consoleLoading: 'Operatsion markaz ochilmoqda…',
  listFailed: "Bizneslaringizni yuklab bo'lmadi",
  listFailedText: "Internet aloqasini tekshirib, qayta urinib ko'ring.",
  retry: 'Qayta urinish',
  back: 'Barcha bizneslar',
  hub: 'BIZNES MARKAZI',
  owner: 'Biznes egasi',
  admin: 'Administrator',
  member: "Jamoa a'zosi",
  newBusiness: 'Yangi biznes',
  tabs: 'Biznes boshqaruvi',
  tipTitle: 'Tezkor yordam',
  tipText: 'Mijozlar bilan suhbatlar biznes inboxida saqlanadi.',
  tipAction: 'Inboxni ochish',
  main: 'Biznes ish maydoni',
  eyebrow: 'TAVLO BIZNES',
  noAddress: 'Manzil hali kiritilmagan',
  verified: 'Tasdiqlangan',
  listStale: "Bizneslar ro'yxati yangilanmadi. Oxirgi ma'lumotlar ko'rsatilmoqda.",
  detailStale: "Biznes ma'lumotlari yangilanmadi. Tahrirlaringiz saqlanib turibdi.",
  detailLoading: 'Biznes markazi tayyorlanmoqda…',
  detailFailed: "Biznes ma'lumotlari ochilmadi",
  detailFailedText: "Ma'lumotni yangilab qayta urinib ko'ring.",
  refresh: 'Yangilash',
} as const;

const TABS: readonly { readonly id: BusinessSection; readonly label: string }[] = [
  { id: 'overview', label: 'Boshqaruv' },
  { id: 'appointments', label: 'Qabul va navbat' },
  { id: 'services', label: 'Xizmatlar' },
  { id: 'team', label: 'Jamoa' },
  { id: 'food', label: 'Restoran' },
  { id: 'settings', label: 'Sozlamalar' },
];

/** The tabs a business shows: "Restoran" only for a food business. */
export function sectionTabs(business: Pick<Business, 'category'>) {
  return TABS.filter((tab) => tab.id !== 'food' || business.category.vertical === 'FOOD');
}

export function viewerRoleLabel(business: Pick<Business, 'viewer'>): string {
  if (business.viewer.isOwner) return WORKSPACE_TEXTS.owner;
  if (business.viewer.staffRole === 'ADMIN') return WORKSPACE_TEXTS.admin;
  return WORKSPACE_TEXTS.member;
}

export function LoadingBlock({ text }: { readonly text: string }) {
  return (
    <div className="business-loading" role="status">
      <Loader2 className="spin" aria-hidden="true" size={22} />
      <span>{text}</span>
    </div>
  );
}

export interface BusinessLayoutProps {
  readonly entry: Business;
  readonly section: BusinessSection;
  readonly listStale: boolean;
  readonly listRefetching: boolean;
  readonly refetchList: () => Promise<unknown>;
  readonly onSection: (section: BusinessSection) => void;
  readonly onBack: () => void;
  readonly onCreate: () => void;
  readonly composer: BookingMode | null;
  readonly composerSessionId: number | null;
  readonly onComposer: (mode: BookingMode | null) => void;
}

export function BusinessLayout({
  entry,
  section,
  listStale,
  listRefetching,
  refetchList,
  onSection,
  onBack,
  onCreate,
  composer,
  composerSessionId,
  onComposer,
}: BusinessLayoutProps) {
  const { regionRef, begin } = useOperationFocus();
  const today = useTodayDateKey();
  const detail = useQuery(managedBusinessQuery(entry.id));
  const appointments = useQuery({
    ...todayAppointmentsQuery(entry.id, today),
    refetchInterval: APPOINTMENTS_REFETCH_MS,
  });
  const business: ManagedBusiness | undefined = detail.data;
  const shown: Business = business ?? entry;

  const retry = (id: string, refetch: () => Promise<unknown>) => {
    const finish = begin(id);
    void refetch().finally(finish);
  };

  return (
    <div className="business-workspace">
      <BusinessSidePanel
        shown={shown}
        section={section}
        appointmentCount={appointments.data?.items.length ?? 0}
        onSection={onSection}
        onBack={onBack}
        onCreate={onCreate}
      />
      <OperationFocusContext.Provider value={begin}>
        <main
          ref={regionRef}
          tabIndex={-1}
          className="business-main"
          aria-label={WORKSPACE_TEXTS.main}
        >
          <BusinessTopLine
            entryId={entry.id}
            shown={shown}
            ready={business !== undefined}
            loading={detail.isPending}
          />
          {listStale ? (
            <BusinessLoadError
              id="business-list"
              message={WORKSPACE_TEXTS.listStale}
              pending={listRefetching}
              retry={() => {
                retry('business-list', refetchList);
              }}
            />
          ) : null}
          {detail.isError && business !== undefined ? (
            <BusinessLoadError
              id="business-detail"
              message={WORKSPACE_TEXTS.detailStale}
              pending={detail.isFetching}
              retry={() => {
                retry('business-detail', detail.refetch);
              }}
            />
          ) : null}
          <div className="business-section">
            <Suspense fallback={<LoadingBlock text={WORKSPACE_TEXTS.detailLoading} />}>
              <BusinessSectionContent
                section={section}
                detail={detail}
                appointments={appointments.data?.items ?? []}
                onSection={onSection}
                composer={composer}
                composerSessionId={composerSessionId}
                onComposer={onComposer}
              />
            </Suspense>
          </div>
        </main>
      </OperationFocusContext.Provider>
    </div>
  );
}

interface BusinessSidePanelProps {
  readonly shown: Business;
  readonly section: BusinessSection;
  readonly appointmentCount: number;
  readonly onSection: (section: BusinessSection) => void;
  readonly onBack: () => void;
  readonly onCreate: () => void;
}

/** The way back, the business's identity, "Yangi biznes", the section tabs and the inbox tip. */
function BusinessSidePanel({
  shown,
  section,
  appointmentCount,
  onSection,
  onBack,
  onCreate,
}: BusinessSidePanelProps) {
  return (
    <aside className="business-side-panel">
      <Button variant="ghost" className="business-back" onClick={onBack}>
        <ArrowLeft aria-hidden="true" size={16} />
        {WORKSPACE_TEXTS.back}
      </Button>
      <span className="business-eyebrow">{WORKSPACE_TEXTS.hub}</span>
      <div className="business-identity">
        <span className="business-identity-mark" aria-hidden="true">
          {Array.from(shown.name)[0] ?? ''}
        </span>
        <span>
          <strong>{shown.name}</strong>
          <small>{viewerRoleLabel(shown)}</small>
        </span>
      </div>
      <Button variant="secondary" onClick={onCreate}>
        <Plus aria-hidden="true" size={16} />
        {WORKSPACE_TEXTS.newBusiness}
      </Button>
      <nav aria-label={WORKSPACE_TEXTS.tabs} className="business-tabs">
        {sectionTabs(shown).map((tab) => (
          <button
            key={tab.id}
            type="button"
            className="business-tab"
            aria-current={tab.id === section ? 'page' : undefined}
            onClick={() => {
              onSection(tab.id);
            }}
          >
            <span>{tab.label}</span>
            {tab.id === 'appointments' && appointmentCount > 0 ? (
              // Seen, not read: the tab's name stays "Qabul va navbat", as the rail's badges do;
              // the overview says the day's count in words.
              <span className="business-tab-count" aria-hidden="true">
                {appointmentCount}
              </span>
            ) : null}
          </button>
        ))}
      </nav>
      <div className="business-tip">
        <strong>{WORKSPACE_TEXTS.tipTitle}</strong>
        <p>{WORKSPACE_TEXTS.tipText}</p>
        <Button
          variant="ghost"
          onClick={() => {
            setRail('messages');
          }}
        >
          <MessageCircle aria-hidden="true" size={16} />
          {WORKSPACE_TEXTS.tipAction}
        </Button>
      </div>
    </aside>
  );
}

interface BusinessTopLineProps {
  readonly entryId: string;
  readonly shown: Business;
  readonly ready: boolean;
  readonly loading: boolean;
}

/** The business's name, address and verified badge, with its availability switch. */
function BusinessTopLine({ entryId, shown, ready, loading }: BusinessTopLineProps) {
  const address = addressOf(shown);
  return (
    <header className="business-top-line">
      <div>
        <span className="business-eyebrow">{WORKSPACE_TEXTS.eyebrow}</span>
        <h1>{shown.name}</h1>
        <p className="business-address">
          {address ?? WORKSPACE_TEXTS.noAddress}
          {shown.isVerified ? (
            <span className="business-verified-badge">
              <BadgeCheck aria-hidden="true" size={14} />
              {WORKSPACE_TEXTS.verified}
            </span>
          ) : null}
        </p>
      </div>
      <BusinessAvailabilityControl key={entryId} business={shown} ready={ready} loading={loading} />
    </header>
  );
}

interface BusinessSectionContentProps {
  readonly section: BusinessSection;
  readonly detail: UseQueryResult<ManagedBusiness>;
  readonly appointments: readonly Appointment[];
  readonly onSection: (section: BusinessSection) => void;
  readonly composer: BookingMode | null;
  readonly composerSessionId: number | null;
  readonly onComposer: (mode: BookingMode | null) => void;
}

/** The chosen section once the business's detail has come; its loading or failure before. */
function BusinessSectionContent({
  section,
  detail,
  appointments,
  onSection,
  composer,
  composerSessionId,
  onComposer,
}: BusinessSectionContentProps): ReactNode {
  const business = detail.data;
  let content;
  if (business !== undefined) {
    switch (section) {
      case 'overview':
        content = (
          <BusinessOverview
            business={business}
            appointments={appointments}
            onOpenAppointments={onComposer}
            onOpenServices={() => {
              onSection('services');
            }}
            onOpenTeam={() => {
              onSection('team');
            }}
          />
        );
        break;
      case 'services':
      case 'team':
        content = <BusinessCatalogue business={business} mode={section} />;
        break;
      case 'settings':
        content = <BusinessSettings business={business} />;
        break;
      case 'appointments':
        content = (
          <AppointmentsConsole
            business={business}
            composer={composer}
            composerSessionId={composerSessionId}
            onComposerChange={onComposer}
          />
        );
        break;
      case 'food':
        content = <FoodVenueConsole business={business} />;
        break;
    }
  } else if (detail.isPending) {
    content = <LoadingBlock text={WORKSPACE_TEXTS.detailLoading} />;
  } else {
    content = (
      <EmptyState
        className="business-compact-state"
        icon={<Loader2 aria-hidden="true" />}
        title={WORKSPACE_TEXTS.detailFailed}
        description={WORKSPACE_TEXTS.detailFailedText}
      >
        <Button
          variant="secondary"
          onClick={() => {
            void detail.refetch();
          }}
        >
          {WORKSPACE_TEXTS.refresh}
        </Button>
      </EmptyState>
    );
  }
  return content;
}
