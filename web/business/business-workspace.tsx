import './business.css';
import { useQuery } from '@tanstack/react-query';
import { ArrowLeft, BadgeCheck, Loader2, MessageCircle, Plus } from 'lucide-react';
import { lazy, Suspense, useState } from 'react';
import { DeliveryOperationsPage, TaxiOperationsPage } from '../operations';
import { useSessionStore } from '../service/session-store';
import type { Business, ManagedBusiness } from '../service/types';
import { Button, EmptyState, PageHeader, useDialogSession, useTodayDateKey } from '../kit';
import { setRail, useWorkspaceStore } from '../kit/workspace-store';
import { BusinessAvailabilityControl } from './business-availability-control';
import { BusinessCatalogue } from './catalogue/business-catalogue';
import { BusinessLoadError } from './shared/business-load-error';
import { BusinessOverview, addressOf, type BookingMode } from './business-overview';
import { BusinessPicker, type OperationConsole } from './business-picker';
import {
  APPOINTMENTS_REFETCH_MS,
  managedBusinessQuery,
  myBusinessesQuery,
  todayAppointmentsQuery,
} from './shared/business-queries';
import { BusinessSettings } from './settings/business-settings';
import { CreateBusinessDialog } from './create-business-dialog';
import { useOperationFocus } from './shared/operation-focus';
import { OperationFocusContext } from './shared/operation-focus-context';

// The day's consoles are their own chunks: most visits to the hub never open them.
const AppointmentsConsole = lazy(() => import('./appointments/appointments-console'));
const FoodVenueConsole = lazy(() => import('./food/food-venue-console'));

export type WorkspaceMode = 'picker' | 'business' | OperationConsole;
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

function LoadingBlock({ text }: { readonly text: string }) {
  return (
    <div className="business-loading" role="status">
      <Loader2 className="spin" aria-hidden="true" size={22} />
      <span>{text}</span>
    </div>
  );
}

interface BusinessLayoutProps {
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

function BusinessLayout({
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
  const appointmentCount = appointments.data?.items.length ?? 0;
  const address = addressOf(shown);

  const retry = (id: string, refetch: () => Promise<unknown>) => {
    const finish = begin(id);
    void refetch().finally(finish);
  };

  let content;
  if (business !== undefined) {
    switch (section) {
      case 'overview':
        content = (
          <BusinessOverview
            business={business}
            appointments={appointments.data?.items ?? []}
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

  return (
    <div className="business-workspace">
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
      <OperationFocusContext.Provider value={begin}>
        <main
          ref={regionRef}
          tabIndex={-1}
          className="business-main"
          aria-label={WORKSPACE_TEXTS.main}
        >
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
            <BusinessAvailabilityControl
              key={entry.id}
              business={shown}
              ready={business !== undefined}
              loading={detail.isPending}
            />
          </header>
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
              {content}
            </Suspense>
          </div>
        </main>
      </OperationFocusContext.Provider>
    </div>
  );
}

function OperationsConsole({
  console: shown,
  onExit,
}: {
  readonly console: OperationConsole;
  readonly onExit: () => void;
}) {
  return (
    <Suspense fallback={<LoadingBlock text={WORKSPACE_TEXTS.consoleLoading} />}>
      {shown === 'delivery' ? (
        <DeliveryOperationsPage onExit={onExit} />
      ) : (
        <TaxiOperationsPage onExit={onExit} />
      )}
    </Suspense>
  );
}

function Workspace() {
  const operationsRole = useSessionStore((state) => state.viewer?.operationsRole ?? 'NONE');
  const [mode, setMode] = useState<WorkspaceMode>('picker');
  const [selectedId, setSelectedId] = useState('');
  const [section, setSection] = useState<BusinessSection>('overview');
  const [selectedAt, setSelectedAt] = useState(0);
  const booking = useDialogSession<BookingMode>();
  const creation = useDialogSession<true>();
  const list = useQuery(myBusinessesQuery);

  const reset = () => {
    setMode('picker');
    setSelectedId('');
    setSection('overview');
    booking.reset();
    creation.reset();
  };

  const select = (id: string) => {
    setSelectedAt(Date.now());
    setSelectedId(id);
    setMode('business');
    setSection('overview');
    booking.reset();
  };

  // Only a list fetched after the selection may say the business is gone: a business just
  // created is not thrown back by an answer that was on its way before it existed.
  const gone =
    mode === 'business' &&
    selectedId !== '' &&
    list.data !== undefined &&
    list.dataUpdatedAt > selectedAt &&
    !list.data.some((business) => business.id === selectedId);
  if (gone) {
    setMode('picker');
    setSelectedId('');
    setSection('overview');
    booking.reset();
  }

  const createDialog =
    creation.session === null ? null : (
      <CreateBusinessDialog
        key={creation.session.id}
        onClose={creation.dismiss}
        onCreated={(id) => {
          creation.reset();
          select(id);
        }}
      />
    );

  if (mode === 'delivery' || mode === 'taxi')
    return <OperationsConsole console={mode} onExit={reset} />;
  if (list.isPending) {
    return (
      <main className="business-picker-page section-page">
        <LoadingBlock text={WORKSPACE_TEXTS.listLoading} />
      </main>
    );
  }
  if (list.data === undefined) {
    return (
      <main className="business-picker-page section-page">
        <div className="page-body">
          <PageHeader title="Biznes" />
          <EmptyState
            role="alert"
            icon={<Loader2 aria-hidden="true" />}
            title={WORKSPACE_TEXTS.listFailed}
            description={WORKSPACE_TEXTS.listFailedText}
          >
            <Button
              onClick={() => {
                void list.refetch();
              }}
            >
              {WORKSPACE_TEXTS.retry}
            </Button>
          </EmptyState>
        </div>
      </main>
    );
  }
  if (mode === 'picker' || selectedId === '') {
    return (
      <>
        <BusinessPicker
          businesses={list.data}
          operationsRole={operationsRole}
          onSelectBusiness={select}
          onSelectOperation={setMode}
          onCreateBusiness={() => {
            creation.open(true);
          }}
        />
        {createDialog}
      </>
    );
  }
  const entry = list.data.find((business) => business.id === selectedId);
  if (entry === undefined) {
    return (
      <main className="business-picker-page section-page">
        <LoadingBlock text={WORKSPACE_TEXTS.listLoading} />
        {createDialog}
      </main>
    );
  }
  return (
    <>
      <BusinessLayout
        entry={entry}
        section={section}
        listStale={list.isError}
        listRefetching={list.isFetching}
        refetchList={list.refetch}
        onSection={setSection}
        onBack={reset}
        onCreate={() => {
          creation.open(true);
        }}
        composer={booking.session?.value ?? null}
        composerSessionId={booking.session?.id ?? null}
        onComposer={(composerMode) => {
          if (composerMode === null) {
            booking.dismiss();
            return;
          }
          booking.open(composerMode);
          setSection('appointments');
        }}
      />
      {createDialog}
    </>
  );
}

/** The business rail's page; every entry through the rail starts again at the picker. */
export default function BusinessWorkspace() {
  const entryVersion = useWorkspaceStore((state) => state.businessEntryVersion);
  return <Workspace key={entryVersion} />;
}
