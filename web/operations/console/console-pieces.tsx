// Pieces both consoles' docks and inspectors are built of: list states, titled sections, contact
// rows with phone links, the issue card, and the figures on the docks' cards.
import { useMutation } from '@tanstack/react-query';
import { Phone, TriangleAlert } from 'lucide-react';
import { useId, useState, type ReactNode } from 'react';
import { toast } from 'sonner';
import { openLinkExternally } from '../../service/native/opener';
import type { DispatchIssue, IssueStatus } from '../../service/types';
import { Button, joinClassNames, phoneHref } from '../../kit';
import { formatOperationsTime, statusLabel } from '../dispatch/dispatcher-format';

export const ISSUE_STATUS_LABELS: Readonly<Record<IssueStatus, string>> = {
  PENDING: 'Yangi',
  UNDER_REVIEW: "Ko'rib chiqilmoqda",
  RESOLVED: 'Hal qilindi',
  DISMISSED: 'Yopildi',
};

export const RETRY_TEXT = 'Qayta urinish';
export const NO_PHONE_TEXT = "Raqam yo'q";
export const UNNAMED_TEXT = "Nomi ko'rsatilmagan";
export const CONTACT_SUFFIX = " bilan bog'lanish";
export const ISSUE_UPDATED_TEXT = 'Murojaat holati yangilandi';
export const ISSUE_UPDATE_FAILED_TEXT = "Murojaatni yangilab bo'lmadi";
export const OPEN_ISSUES_SUFFIX = ' ochiq murojaat';

export interface OperationsListStateProps {
  readonly icon: ReactNode;
  readonly label: string;
  readonly action?: string;
  readonly onAction?: () => void;
}

export function OperationsListState({ icon, label, action, onAction }: OperationsListStateProps) {
  return (
    <div className="operations-list-state" role="status">
      {icon}
      <span>{label}</span>
      {action !== undefined && onAction ? (
        <Button variant="secondary" onClick={onAction}>
          {action}
        </Button>
      ) : null}
    </div>
  );
}

export interface InspectorSectionProps {
  readonly icon: ReactNode;
  readonly title: string;
  readonly warning?: boolean;
  readonly className?: string;
  readonly children: ReactNode;
}

export function InspectorSection({
  icon,
  title,
  warning = false,
  className,
  children,
}: InspectorSectionProps) {
  const headingId = useId();
  return (
    <section
      className={joinClassNames('delivery-inspector-section', warning && 'warning', className)}
      aria-labelledby={headingId}
    >
      <h3 id={headingId}>
        {icon}
        {title}
      </h3>
      {children}
    </section>
  );
}

export interface PhoneLinkProps {
  readonly phone: string | null;
  readonly label: string;
  readonly iconOnly?: boolean;
}

export function PhoneLink({ phone, label, iconOnly = false }: PhoneLinkProps) {
  if (phone === null || phone.trim() === '') {
    return <span className="phone-unavailable">{NO_PHONE_TEXT}</span>;
  }
  const href = phoneHref(phone);
  return (
    <a
      className={iconOnly ? 'phone-icon-link' : 'phone-link'}
      href={href}
      onClick={(event) => {
        openLinkExternally(event, href);
      }}
      aria-label={`${label}: ${phone}`}
    >
      <Phone aria-hidden="true" size={14} />
      {iconOnly ? null : <span>{phone}</span>}
    </a>
  );
}

export interface ContactRowProps {
  readonly icon: ReactNode;
  readonly label: string;
  readonly name: string | null;
  readonly phone: string | null;
}

export function ContactRow({ icon, label, name, phone }: ContactRowProps) {
  const shown = name !== null && name.trim() !== '' ? name : UNNAMED_TEXT;
  return (
    <div className="operations-contact-row">
      {icon}
      <span className="operations-contact-text">
        <small>{label}</small>
        <strong>{shown}</strong>
      </span>
      <PhoneLink phone={phone} label={`${label}${CONTACT_SUFFIX}`} iconOnly />
    </div>
  );
}

export const isOpenIssue = (status: IssueStatus) =>
  status === 'PENDING' || status === 'UNDER_REVIEW';

export interface IssueChange {
  readonly status: IssueStatus;
  readonly notes?: string;
}

export interface IssueCardProps<R> {
  readonly issue: DispatchIssue;
  readonly roleWord: string;
  readonly update: (issueId: string, change: IssueChange) => Promise<R>;
  readonly onUpdated: (record: R) => void;
}

const ISSUE_BUTTONS: readonly {
  readonly status: IssueStatus;
  readonly label: string;
  readonly onlyFrom?: IssueStatus;
}[] = [
  { status: 'UNDER_REVIEW', label: 'Qabul qilish', onlyFrom: 'PENDING' },
  { status: 'RESOLVED', label: 'Hal qilindi' },
  { status: 'DISMISSED', label: 'Yopish' },
];

export function IssueCard<R>({ issue, roleWord, update, onUpdated }: IssueCardProps<R>) {
  const [note, setNote] = useState(issue.reviewerNotes ?? '');
  const change = useMutation({
    mutationFn: (status: IssueStatus) => {
      const notes = note.trim();
      return update(issue.id, notes === '' ? { status } : { status, notes });
    },
    onSuccess: (record) => {
      onUpdated(record);
      toast.success(ISSUE_UPDATED_TEXT);
    },
    onError: () => {
      toast.error(ISSUE_UPDATE_FAILED_TEXT);
    },
  });
  const open = isOpenIssue(issue.status);
  return (
    <article className={joinClassNames('delivery-issue-card', open ? 'open' : 'closed')}>
      <header>
        <strong>{issue.reason}</strong>
        <span className="issue-status">{ISSUE_STATUS_LABELS[issue.status]}</span>
      </header>
      {issue.description !== null && issue.description !== '' ? <p>{issue.description}</p> : null}
      <small>
        {issue.reporter.displayName} · {formatOperationsTime(issue.createdAt)}
      </small>
      {open ? (
        <>
          <textarea
            rows={2}
            placeholder={`${roleWord} izohi...`}
            aria-label={`${roleWord} izohi`}
            value={note}
            onChange={(event) => {
              setNote(event.target.value);
            }}
          />
          <div className="issue-actions">
            {ISSUE_BUTTONS.filter(
              (button) => button.onlyFrom === undefined || button.onlyFrom === issue.status,
            ).map((button) => (
              <Button
                key={button.status}
                variant="secondary"
                disabled={change.isPending}
                onClick={() => {
                  change.mutate(button.status);
                }}
              >
                {button.label}
              </Button>
            ))}
          </div>
        </>
      ) : issue.reviewerNotes !== null && issue.reviewerNotes !== '' ? (
        <p className="reviewer-note">
          {roleWord}: {issue.reviewerNotes}
        </p>
      ) : null}
    </article>
  );
}

export function StatusChip({
  status,
  labels,
}: {
  readonly status: string;
  readonly labels: Readonly<Record<string, string>>;
}) {
  return (
    <span className={`delivery-status ${status.toLowerCase()}`}>{statusLabel(labels, status)}</span>
  );
}

/** A card's figure after its icon: the icon means nothing to a screen reader, so it reads `said`. */
export function CardFigure({
  className,
  icon,
  shown,
  said,
}: {
  readonly className: string;
  readonly icon: ReactNode;
  readonly shown: number;
  readonly said: string;
}) {
  return (
    <span className={className}>
      {icon}
      <span aria-hidden="true">{shown}</span>
      <span className="visually-hidden">{said}</span>
    </span>
  );
}

export function OpenIssuesMark({ count }: { readonly count: number }) {
  return (
    <CardFigure
      className="delivery-order-issues"
      icon={<TriangleAlert aria-hidden="true" size={12} />}
      shown={count}
      said={`${String(count)}${OPEN_ISSUES_SUFFIX}`}
    />
  );
}
