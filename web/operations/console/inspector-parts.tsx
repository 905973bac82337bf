// Inspector parts both consoles show the same way: the head with its states, the hero, the route,
// the issues, reviews and the event history.
import { CircleCheck, History, Loader2, MessageSquareWarning, Route, Star, X } from 'lucide-react';
import type { ReactNode } from 'react';
import type {
  DispatcherRef,
  DispatchEvent,
  DispatchIssue,
  DispatchReview,
  DispatchRoute,
} from '../../service/types';
import {
  InspectorSection,
  IssueCard,
  OperationsListState,
  RETRY_TEXT,
  StatusChip,
  type IssueChange,
} from './console-pieces';
import { formatOperationsTime, routeMinutes, statusLabel } from '../dispatch/dispatcher-format';
import { formatDistance } from '../maps/maps-bootstrap';

export const CLOSE_DETAILS_TEXT = 'Tafsilotlarni yopish';
export const DETAILS_LOADING_TEXT = 'Tafsilotlar yuklanmoqda';
export const LOADING_CODE_TEXT = 'Yuklanmoqda...';
export const NO_OPEN_ISSUES_TEXT = "Ochiq murojaat yo'q.";

export interface InspectorFrameProps {
  readonly label: string;
  readonly eyebrow: string;
  readonly code: string | undefined;
  readonly pending: boolean;
  readonly failed: boolean;
  readonly failedText: string;
  readonly onRetry: () => void;
  readonly onClose: () => void;
  readonly children: ReactNode;
}

export function InspectorFrame(props: InspectorFrameProps) {
  let body: ReactNode;
  if (props.failed) {
    body = (
      <OperationsListState
        icon={<X aria-hidden="true" size={18} />}
        label={props.failedText}
        action={RETRY_TEXT}
        onAction={props.onRetry}
      />
    );
  } else if (props.pending) {
    body = (
      <OperationsListState
        icon={<Loader2 aria-hidden="true" size={18} className="spin" />}
        label={DETAILS_LOADING_TEXT}
      />
    );
  } else {
    body = <div className="operations-inspector-body">{props.children}</div>;
  }
  return (
    <aside className="delivery-order-inspector" aria-label={props.label}>
      <header className="operations-inspector-head">
        <span>
          <small>{props.eyebrow}</small>
          <strong>{props.code ?? LOADING_CODE_TEXT}</strong>
        </span>
        <button type="button" aria-label={CLOSE_DETAILS_TEXT} onClick={props.onClose}>
          <X aria-hidden="true" size={16} />
        </button>
      </header>
      {body}
    </aside>
  );
}

export interface InspectorHeroProps {
  readonly status: string;
  readonly labels: Readonly<Record<string, string>>;
  readonly title: string;
  readonly createdAt: string;
  /** Said after the time the entry was made. */
  readonly aside?: string;
  readonly dispatcher: DispatcherRef | null;
  readonly price: string;
}

export function InspectorHero(props: InspectorHeroProps) {
  return (
    <section className="operations-inspector-hero">
      <StatusChip status={props.status} labels={props.labels} />
      <h2>{props.title}</h2>
      <p>
        {formatOperationsTime(props.createdAt)} dan beri
        {props.aside === undefined ? null : ` · ${props.aside}`}
      </p>
      {props.dispatcher ? <p>Dispetcher: {props.dispatcher.displayName}</p> : null}
      <strong className="operations-price">{props.price}</strong>
    </section>
  );
}

export interface RouteSectionProps {
  readonly route: DispatchRoute;
  /** Marks the pickup, before its heading. */
  readonly pickupIcon?: ReactNode;
  readonly dropoffHeading: string;
  /** The summary's last fact, after the distance and the minutes. */
  readonly fact: ReactNode;
}

export function RouteSection({ route, pickupIcon, dropoffHeading, fact }: RouteSectionProps) {
  return (
    <InspectorSection icon={<Route aria-hidden="true" size={14} />} title="Yo'nalish">
      <div className="operations-route-point">
        <small>
          {pickupIcon}
          OLIB KETISH
        </small>
        <p>{route.pickup.address}</p>
        {route.pickup.note ? <p className="note">{route.pickup.note}</p> : null}
      </div>
      <div className="operations-route-point">
        <small>{dropoffHeading}</small>
        <p>{route.dropoff?.address ?? 'Manzil kiritilmagan'}</p>
        {route.dropoff?.note ? <p className="note">{route.dropoff.note}</p> : null}
      </div>
      <p className="operations-route-summary">
        <span>{formatDistance(route.distanceM)}</span>
        <span>{routeMinutes(route.durationS)} daqiqa</span>
        <span>{fact}</span>
      </p>
    </InspectorSection>
  );
}

export interface IssuesSectionProps<R> {
  readonly issues: readonly DispatchIssue[];
  readonly open: number;
  readonly roleWord: string;
  readonly update: (issueId: string, change: IssueChange) => Promise<R>;
  readonly onUpdated: (record: R) => void;
}

export function IssuesSection<R>({ issues, open, ...card }: IssuesSectionProps<R>) {
  return (
    <InspectorSection
      icon={<MessageSquareWarning aria-hidden="true" size={14} />}
      title={`Murojaatlar · ${issues.length}`}
      warning={open > 0}
    >
      {issues.length > 0 ? (
        issues.map((issue) => <IssueCard key={issue.id} issue={issue} {...card} />)
      ) : (
        <NoOpenIssues />
      )}
    </InspectorSection>
  );
}

export function NoOpenIssues() {
  return (
    <p className="operations-no-issues">
      <CircleCheck aria-hidden="true" size={14} />
      {NO_OPEN_ISSUES_TEXT}
    </p>
  );
}

export function ReviewsSection({ reviews }: { readonly reviews: readonly DispatchReview[] }) {
  if (reviews.length === 0) return null;
  return (
    <InspectorSection icon={<Star aria-hidden="true" size={14} />} title="Baholar">
      <ul className="operations-reviews">
        {reviews.map((review) => (
          <li key={review.id}>
            <span className="operations-stars" role="img" aria-label={`${review.stars} / 5`}>
              {'★'.repeat(review.stars)}
            </span>
            <p>{review.comment ?? 'Izohsiz baho'}</p>
            <small>
              {review.by} · {formatOperationsTime(review.createdAt)}
            </small>
          </li>
        ))}
      </ul>
    </InspectorSection>
  );
}

export function EventsSection({
  title,
  events,
  labels,
}: {
  readonly title: string;
  readonly events: readonly DispatchEvent[];
  readonly labels: Readonly<Record<string, string>>;
}) {
  const newestFirst = [...events].sort((a, b) => b.createdAt.localeCompare(a.createdAt));
  return (
    <InspectorSection icon={<History aria-hidden="true" size={14} />} title={title}>
      <ol className="operations-events">
        {newestFirst.map((event) => (
          <li key={event.id}>
            <strong>{statusLabel(labels, event.status)}</strong>
            <small>
              {event.actorRole} · {formatOperationsTime(event.createdAt)}
            </small>
          </li>
        ))}
      </ol>
    </InspectorSection>
  );
}
