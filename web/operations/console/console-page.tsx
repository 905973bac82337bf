// A console page: its dashboard, filters and selection, the draft of a new order, and which panel
// shows. Each console names its texts, cards, inspector and map; the behaviour is this one.
import { Fragment, useCallback, useMemo, useState, type ReactNode } from 'react';
import type { DashboardRequest, Paged, Polling } from './console-queries';
import {
  ConsoleLegend,
  ConsoleShell,
  DockList,
  type ConsoleFilter,
  type ConsoleLegendProps,
  type ConsoleToolbarProps,
  type DockListTexts,
} from './console-shell';
import { DispatcherOrderComposer } from '../dispatch/dispatcher-order-composer';
import type { DispatchKind } from '../dispatch/order-composer-model';
import type { DraftKind } from '../maps/maps-bootstrap';
import type { MapDraftPoints } from '../maps/operations-map-frame';
import { useConsoleDashboard, useConsoleSelection, useStableList } from './use-console-dashboard';
import { useDispatchDraft } from '../dispatch/use-dispatch-draft';
import type { Position } from '../maps/route-plan';

export interface ConsoleMetrics {
  readonly live: number;
  readonly openIssues: number;
}

/** What a console's map is given. */
export interface ConsoleMapView<E, V> {
  readonly entries: readonly E[];
  readonly vehicles: readonly V[];
  readonly selectedId: string | null;
  readonly onSelect: (id: string) => void;
  readonly pickMode: DraftKind | null;
  readonly draftPoints: MapDraftPoints;
  readonly onMapPointPick: (kind: DraftKind, point: Position) => void;
}

type Count<M> = (metrics: M) => number;

export interface ConsoleKind<
  F extends string,
  M extends ConsoleMetrics,
  P extends Paged & { readonly metrics: M },
  E extends { readonly id: string },
  V,
> {
  readonly dispatchKind: DispatchKind;
  readonly pageClass: string;
  readonly dashboard: {
    readonly root: string;
    readonly polling: Polling;
    readonly fetchPage: (request: DashboardRequest<F>) => Promise<P>;
    readonly entriesOf: (page: P) => readonly E[];
    readonly vehiclesOf: (page: P) => readonly V[];
  };
  readonly toolbar: Pick<
    ConsoleToolbarProps,
    'brandClass' | 'brandIcon' | 'eyebrow' | 'title' | 'searchLabel' | 'searchPlaceholder'
  > & { readonly online: Count<M>; readonly available: Count<M> };
  readonly filterBar: {
    readonly navLabel: string;
    readonly filters: readonly ConsoleFilter<F>[];
    readonly initial: F;
    readonly statusLabels: Readonly<Record<string, string>>;
  };
  readonly dock: {
    readonly label: string;
    readonly liveHead: string;
    readonly countText: (count: number) => string;
    readonly liveTitle: string;
    readonly texts: DockListTexts;
    readonly foot: readonly (readonly [label: string, count: Count<M>])[];
  };
  readonly legend: ConsoleLegendProps;
  readonly card: (entry: E, selected: boolean, onClick: () => void) => ReactNode;
  readonly inspector: (id: string, vehicles: readonly V[], onClose: () => void) => ReactNode;
  readonly map: (view: ConsoleMapView<E, V>) => ReactNode;
}

export interface ConsolePageProps<
  F extends string,
  M extends ConsoleMetrics,
  P extends Paged & { readonly metrics: M },
  E extends { readonly id: string },
  V,
> {
  readonly kind: ConsoleKind<F, M, P, E, V>;
  readonly onExit: () => void;
}

export function ConsolePage<
  F extends string,
  M extends ConsoleMetrics,
  P extends Paged & { readonly metrics: M },
  E extends { readonly id: string },
  V,
>({ kind, onExit }: ConsolePageProps<F, M, P, E, V>) {
  const [filter, setFilter] = useState<F>(kind.filterBar.initial);
  const [status, setStatus] = useState('');
  const [search, setSearch] = useState('');
  const draft = useDispatchDraft();
  const dashboard = useConsoleDashboard({
    root: kind.dashboard.root,
    filters: { filter, status, search },
    fetchPage: kind.dashboard.fetchPage,
    polling: kind.dashboard.polling,
  });
  const { query, first, pages } = dashboard;
  const { entriesOf, vehiclesOf } = kind.dashboard;
  const entries = useStableList(useMemo(() => pages.flatMap(entriesOf), [pages, entriesOf]));
  const vehicles = useMemo(
    () => (first === undefined ? NO_VEHICLES : vehiclesOf(first)),
    [first, vehiclesOf],
  );
  const metrics = first?.metrics;
  const count = (read: Count<M>) => (metrics === undefined ? 0 : read(metrics));
  const ids = useMemo(
    () => (first === undefined ? undefined : entries.map((entry) => entry.id)),
    [first, entries],
  );
  const { selectedId, select, clear } = useConsoleSelection(ids, dashboard.answeredFrom);

  // Memoised: a new handler would redraw every marker.
  const closeDraft = draft.close;
  const selectFromMap = useCallback(
    (id: string) => {
      closeDraft();
      select(id);
    },
    [closeDraft, select],
  );

  let panel;
  if (draft.composing) {
    panel = (
      <DispatcherOrderComposer
        kind={kind.dispatchKind}
        attempts={draft.attempts}
        points={draft.points}
        pickMode={draft.pickMode}
        resolvingPoints={draft.resolvingPoints}
        onPickModeChange={draft.setPickMode}
        onPointChange={draft.setPoint}
        onClose={draft.close}
        onCreated={(id) => {
          draft.finish();
          select(id);
        }}
        onEarlierPlaced={select}
      />
    );
  } else if (selectedId !== null) {
    panel = <Fragment key={selectedId}>{kind.inspector(selectedId, vehicles, clear)}</Fragment>;
  } else {
    panel = <ConsoleLegend {...kind.legend} />;
  }

  const { online, available, ...toolbar } = kind.toolbar;
  return (
    <ConsoleShell
      pageClass={kind.pageClass}
      toolbar={{
        ...toolbar,
        onExit,
        search,
        onSearch: setSearch,
        online: count(online),
        available: count(available),
        refreshing: query.isFetching,
        onRefresh: () => {
          void query.refetch();
        },
        onCreate: () => {
          clear();
          draft.open();
        },
      }}
      filterBar={{
        navLabel: kind.filterBar.navLabel,
        filters: kind.filterBar.filters,
        filter,
        onFilter: setFilter,
        openIssues: count((each) => each.openIssues),
        statusLabels: kind.filterBar.statusLabels,
        status,
        onStatus: setStatus,
      }}
      dock={{
        label: kind.dock.label,
        head: filter === 'LIVE' ? kind.dock.liveHead : 'NATIJALAR',
        countText: kind.dock.countText(entries.length),
        liveText: `${count((each) => each.live)} faol`,
        liveTitle: kind.dock.liveTitle,
        list: (
          <DockList
            texts={kind.dock.texts}
            pending={query.isPending}
            failed={query.isError}
            searching={dashboard.searching}
            count={entries.length}
            hasMore={query.hasNextPage}
            loadingMore={query.isFetchingNextPage}
            onRetry={() => {
              void query.refetch();
            }}
            onMore={() => {
              void query.fetchNextPage();
            }}
          >
            {entries.map((entry) => (
              <Fragment key={entry.id}>
                {kind.card(entry, entry.id === selectedId, () => {
                  select(entry.id);
                })}
              </Fragment>
            ))}
          </DockList>
        ),
        foot: kind.dock.foot.map(([label, read]) => [label, count(read)] as const),
      }}
      panel={panel}
      composing={draft.composing}
      map={kind.map({
        entries,
        vehicles,
        selectedId,
        onSelect: selectFromMap,
        pickMode: draft.composing ? draft.pickMode : null,
        draftPoints: draft.composing ? draft.points : NO_POINTS,
        onMapPointPick: draft.pick,
      })}
    />
  );
}

const NO_VEHICLES: readonly never[] = [];
const NO_POINTS = {};
