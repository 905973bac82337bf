// Inspector parts both consoles show the same way: the head with its states, reviews and the
// event history.
import { CircleCheck, History, Loader2, Star, X } from 'lucide-react';
import type { ReactNode } from 'react';
import type { DispatchEvent, DispatchReview } from '../service/types';
import { InspectorSection, OperationsListState, RETRY_TEXT } from './console-pieces';
import { statusLabel } from './delivery-labels';
import { formatOperationsTime } from './dispatcher-format';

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
            <span className="operations-stars" aria-label={`${review.stars} / 5`}>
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
