// The business rail page: the picker of the viewer's businesses, one business's hub, or an
// operations console, and the dialog that creates a business.
import './business.css';
import { useQuery } from '@tanstack/react-query';
import { Loader2 } from 'lucide-react';
import { Suspense, useState } from 'react';
import { DeliveryOperationsPage, TaxiOperationsPage } from '../operations';
import { useSessionStore } from '../service/session-store';
import { Button, EmptyState, PageHeader, useDialogSession } from '../kit';
import { useWorkspaceStore } from '../kit/workspace-store';
import type { BookingMode } from './business-overview';
import { BusinessPicker, type OperationConsole } from './business-picker';
import {
  BusinessLayout,
  LoadingBlock,
  WORKSPACE_TEXTS,
  type BusinessSection,
} from './business-layout';
import { myBusinessesQuery } from './shared/business-queries';
import { CreateBusinessDialog } from './create-business-dialog';

export type WorkspaceMode = 'picker' | 'business' | OperationConsole;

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
