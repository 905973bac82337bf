// The frame both consoles share: the full-size map under a toolbar, a filter bar, the dock of
// entries and the right panel. The pages fill it with their own texts, cards and inspectors.
import './consoles.css';
import { ArrowLeft, Loader2, Plus, RefreshCw, Search, X } from 'lucide-react';
import { Suspense, useEffect, useState, type ReactNode } from 'react';
import { joinClassNames } from '../../kit';
import { OperationsListState, RETRY_TEXT } from './console-pieces';

export const BACK_TEXT = 'Bizneslar';
export const BACK_TITLE = "Bizneslar ro'yxatiga qaytish";
export const CLEAR_SEARCH_TEXT = 'Qidiruvni tozalash';
export const REFRESH_TEXT = "Ma'lumotlarni yangilash";
export const CREATE_TEXT = 'Yangi buyurtma';
export const ALL_STATUSES_TEXT = 'Barcha holatlar';
export const STATUS_FILTER_LABEL = "Holat bo'yicha filtrlash";
export const MAP_LOADING_TEXT = 'Xarita yuklanmoqda';
export const LEGEND_LABEL = 'Xarita belgilari';

export interface ConsoleFilter<F extends string> {
  readonly id: F;
  readonly label: string;
}

export interface ConsoleToolbarProps {
  readonly brandClass?: string;
  readonly brandIcon: ReactNode;
  readonly eyebrow: string;
  readonly title: string;
  readonly onExit: () => void;
  readonly searchLabel: string;
  readonly searchPlaceholder: string;
  readonly search: string;
  readonly onSearch: (text: string) => void;
  readonly online: number;
  readonly available: number;
  readonly refreshing: boolean;
  readonly onRefresh: () => void;
  readonly onCreate: () => void;
}

function ConsoleToolbar(props: ConsoleToolbarProps) {
  return (
    <header className="delivery-operations-toolbar">
      <div className={joinClassNames('operations-brand-control', props.brandClass)}>
        <button
          type="button"
          className="operations-hub-back"
          title={BACK_TITLE}
          onClick={props.onExit}
        >
          <ArrowLeft aria-hidden="true" size={16} />
          {BACK_TEXT}
        </button>
        <span className="operations-brand-mark" aria-hidden="true">
          {props.brandIcon}
        </span>
        <span className="operations-brand-texts">
          <small>{props.eyebrow}</small>
          <strong>{props.title}</strong>
        </span>
      </div>
      <div className="delivery-operations-search">
        <Search aria-hidden="true" size={16} />
        <input
          type="search"
          aria-label={props.searchLabel}
          placeholder={props.searchPlaceholder}
          value={props.search}
          onChange={(event) => {
            props.onSearch(event.target.value);
          }}
        />
        {props.search !== '' ? (
          <button
            type="button"
            aria-label={CLEAR_SEARCH_TEXT}
            onClick={() => {
              props.onSearch('');
            }}
          >
            <X aria-hidden="true" size={14} />
          </button>
        ) : null}
      </div>
      <div className="operations-live-stats" role="group" aria-label="Jonli ko'rsatkichlar">
        <span className="operations-live-dot" aria-hidden="true" />
        <small>ONLAYN / BO&apos;SH</small>
        <strong>
          {props.online} / {props.available}
        </strong>
        <button
          type="button"
          aria-label={REFRESH_TEXT}
          disabled={props.refreshing}
          onClick={props.onRefresh}
        >
          <RefreshCw
            aria-hidden="true"
            size={16}
            className={props.refreshing ? 'spin' : undefined}
          />
        </button>
      </div>
      <button type="button" className="operations-create-order" onClick={props.onCreate}>
        <Plus aria-hidden="true" size={16} />
        {CREATE_TEXT}
      </button>
    </header>
  );
}

export interface ConsoleFilterBarProps<F extends string> {
  readonly navLabel: string;
  readonly filters: readonly ConsoleFilter<F>[];
  readonly filter: F;
  readonly onFilter: (filter: F) => void;
  readonly openIssues: number;
  readonly statusLabels: Readonly<Record<string, string>>;
  readonly status: string;
  readonly onStatus: (status: string) => void;
}

type RowOverflow = 'start' | 'end' | 'both' | null;

function rowOverflow(row: HTMLElement): RowOverflow {
  const before = row.scrollLeft > 1;
  const after = row.scrollLeft + row.clientWidth < row.scrollWidth - 1;
  if (before && after) return 'both';
  if (before) return 'start';
  if (after) return 'end';
  return null;
}

/** Which sides of a scrolling row hide some of it, kept up as it scrolls or is resized. */
function useRowOverflow(): [(row: HTMLElement | null) => void, RowOverflow] {
  const [row, setRow] = useState<HTMLElement | null>(null);
  const [overflow, setOverflow] = useState<RowOverflow>(null);
  useEffect(() => {
    if (row === null) return;
    const update = () => {
      setOverflow(rowOverflow(row));
    };
    update();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(update);
    observer?.observe(row);
    for (const child of row.children) observer?.observe(child);
    row.addEventListener('scroll', update, { passive: true });
    return () => {
      observer?.disconnect();
      row.removeEventListener('scroll', update);
    };
  }, [row]);
  return [setRow, overflow];
}

function ConsoleFilterBar<F extends string>(props: ConsoleFilterBarProps<F>) {
  const [rowRef, overflow] = useRowOverflow();
  return (
    <div className="delivery-filter-bar">
      <nav
        ref={rowRef}
        aria-label={props.navLabel}
        data-overflow={overflow ?? undefined}
        onFocus={(event) => {
          // Focus alone scrolls a tab only until its box shows, leaving its ring under the cut
          // edge; this keeps the row's scroll padding clear around it.
          if (event.target !== event.currentTarget) {
            event.target.scrollIntoView({ block: 'nearest', inline: 'nearest' });
          }
        }}
      >
        {props.filters.map((each) => (
          <button
            key={each.id}
            type="button"
            className={each.id === props.filter ? 'active' : undefined}
            aria-pressed={each.id === props.filter}
            onClick={() => {
              props.onFilter(each.id);
            }}
          >
            {each.label}
            {each.id === 'ISSUES' && props.openIssues > 0 ? (
              <span className="operations-filter-badge">{props.openIssues}</span>
            ) : null}
          </button>
        ))}
      </nav>
      <select
        className="operations-status-filter"
        aria-label={STATUS_FILTER_LABEL}
        value={props.status}
        onChange={(event) => {
          props.onStatus(event.target.value);
        }}
      >
        <option value="">{ALL_STATUSES_TEXT}</option>
        {Object.entries(props.statusLabels).map(([status, label]) => (
          <option key={status} value={status}>
            {label}
          </option>
        ))}
      </select>
    </div>
  );
}

export interface DockListTexts {
  readonly loading: string;
  readonly failed: string;
  readonly more: string;
  readonly emptySearch: string;
  readonly empty: string;
}

export interface DockListProps {
  readonly texts: DockListTexts;
  readonly pending: boolean;
  readonly failed: boolean;
  readonly searching: boolean;
  readonly count: number;
  readonly hasMore: boolean;
  readonly loadingMore: boolean;
  readonly onRetry: () => void;
  readonly onMore: () => void;
  readonly children: ReactNode;
}

/** The dock's list; a failed poll shows its state even over entries loaded before. */
export function DockList(props: DockListProps) {
  const spinner = <Loader2 aria-hidden="true" size={18} className="spin" />;
  let body: ReactNode;
  if (props.failed) {
    body = (
      <OperationsListState
        icon={<X aria-hidden="true" size={18} />}
        label={props.texts.failed}
        action={RETRY_TEXT}
        onAction={props.onRetry}
      />
    );
  } else if (props.pending) {
    body = <OperationsListState icon={spinner} label={props.texts.loading} />;
  } else if (props.count === 0) {
    body = (
      <OperationsListState
        icon={<Search aria-hidden="true" size={18} />}
        label={props.searching ? props.texts.emptySearch : props.texts.empty}
      />
    );
  } else {
    body = (
      <>
        {props.children}
        {props.hasMore ? (
          <button
            type="button"
            className="delivery-load-more"
            disabled={props.loadingMore}
            onClick={props.onMore}
          >
            {props.loadingMore ? spinner : null}
            {props.texts.more}
          </button>
        ) : null}
      </>
    );
  }
  return <div className="delivery-order-list">{body}</div>;
}

export interface ConsoleDockProps {
  readonly label: string;
  readonly head: string;
  readonly countText: string;
  readonly liveText: string;
  readonly liveTitle: string;
  readonly list: ReactNode;
  readonly foot: readonly (readonly [label: string, value: number])[];
}

function ConsoleDock(props: ConsoleDockProps) {
  return (
    <section className="delivery-order-dock" aria-label={props.label}>
      <header className="operations-dock-head">
        <strong>{props.head}</strong>
        <span>{props.countText}</span>
        <span className="operations-dock-live" title={props.liveTitle}>
          {props.liveText}
        </span>
      </header>
      {props.list}
      <footer className="operations-dock-foot">
        {props.foot.map(([label, value]) => (
          <span key={label}>
            <small>{label}</small>
            <strong>{value}</strong>
          </span>
        ))}
      </footer>
    </section>
  );
}

export interface ConsoleLegendProps {
  readonly className: string;
  readonly entries: readonly string[];
}

export function ConsoleLegend({ className, entries }: ConsoleLegendProps) {
  return (
    <aside className={className} aria-label={LEGEND_LABEL}>
      <ul>
        {entries.map((entry, index) => (
          <li key={entry}>
            <span className={`operations-legend-mark mark-${index + 1}`} aria-hidden="true" />
            {entry}
          </li>
        ))}
      </ul>
    </aside>
  );
}

export interface ConsoleShellProps<F extends string> {
  readonly pageClass: string;
  readonly toolbar: ConsoleToolbarProps;
  readonly filterBar: ConsoleFilterBarProps<F>;
  readonly dock: ConsoleDockProps;
  /** The inspector, the composer or the legend. */
  readonly panel: ReactNode;
  readonly composing: boolean;
  readonly map: ReactNode;
}

export function ConsoleShell<F extends string>(props: ConsoleShellProps<F>) {
  return (
    <main className={props.pageClass}>
      <div className="operations-console-map">
        <Suspense
          fallback={
            <div className="delivery-map-loading" role="status">
              <Loader2 aria-hidden="true" size={20} className="spin" />
              {MAP_LOADING_TEXT}
            </div>
          }
        >
          {props.map}
        </Suspense>
      </div>
      <ConsoleDock {...props.dock} />
      <ConsoleFilterBar {...props.filterBar} />
      <ConsoleToolbar {...props.toolbar} />
      <div className={props.composing ? 'operations-composer-place' : 'operations-panel-place'}>
        {props.panel}
      </div>
    </main>
  );
}
