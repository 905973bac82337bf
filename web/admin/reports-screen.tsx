import { useQuery } from '@tanstack/react-query';
import { forwardRef, memo, useState, type HTMLAttributes } from 'react';
import { Virtuoso } from 'react-virtuoso';
import { Button, joinClassNames } from '../kit';
import { adminApi } from './admin-api';
import { formatAdminTime, mediaPreviewUrl, safeMediaUrl } from './admin-format';
import { AdminFact, AdminHead, AdminNote } from './admin-head';
import { countText, usePagedList } from './admin-lists';
import { adminKeys } from './admin-query-keys';
import {
  AdminConfirmDialog,
  AdminListState,
  AdminMoreButton,
  useAdminAction,
} from './admin-shared';
import type { AdminMedia, ModerationReport } from './admin-types';

export const REPORT_STATUS_LABELS = [
  ['PENDING', 'Kutilmoqda'],
  ['UNDER_REVIEW', "Ko'rilmoqda"],
  ['RESOLVED', 'Hal etilgan'],
  ['DISMISSED', 'Rad etilgan'],
  ['ALL', 'Barchasi'],
] as const;

export const REPORT_DECISIONS = [
  ['DISMISS', 'Rad etish'],
  ['WARN', 'Ogohlantirish'],
  ['REMOVE_CONTENT', 'Kontentni olib tashlash'],
  ['SPAM_ACCOUNT', 'Spam belgisi'],
  ['BAN_ACCOUNT', 'Hisobni bloklash'],
  ['REMOVE_AND_BAN', 'Olib tashlash va bloklash'],
] as const;

const ALL_STATUS = 'ALL';
const DISMISS_ACTION = 'DISMISS';
const OPEN_STATUSES: readonly string[] = ['PENDING', 'UNDER_REVIEW'];

/** Every decision but dismissing needs a reason the user is shown. */
export function decisionNeedsReason(action: string): boolean {
  return action !== DISMISS_ACTION;
}

function statusLabel(status: string): string {
  return REPORT_STATUS_LABELS.find(([id]) => id === status)?.[1] ?? status;
}

function decisionLabel(action: string): string {
  return REPORT_DECISIONS.find(([id]) => id === action)?.[1] ?? 'Qaror';
}

function ReportMedia({ media }: { readonly media: AdminMedia }) {
  const videoUrl = media.kind === 'VIDEO' ? safeMediaUrl(media.url) : null;
  if (videoUrl !== null) {
    return (
      <video
        className="admin-media"
        src={videoUrl}
        controls
        preload="metadata"
        aria-label="Shikoyat qilingan video"
      />
    );
  }
  const preview = mediaPreviewUrl(media);
  if (preview === null) return null;
  return <img className="admin-media" src={preview} alt="Shikoyat qilingan media" />;
}

function ReportDetail({
  reportId,
  onDecide,
}: {
  readonly reportId: string;
  readonly onDecide: (action: string) => void;
}) {
  const query = useQuery({
    queryKey: adminKeys.report(reportId),
    queryFn: () => adminApi.report(reportId),
  });
  const report = query.data;
  return (
    <AdminListState
      loading={query.isPending}
      error={query.isError}
      empty={false}
      onRetry={() => void query.refetch()}
    >
      {report === undefined ? null : <ReportBody report={report} onDecide={onDecide} />}
    </AdminListState>
  );
}

function ReportBody({
  report,
  onDecide,
}: {
  readonly report: ModerationReport;
  readonly onDecide: (action: string) => void;
}) {
  const { target } = report;
  return (
    <article className="admin-detail-body">
      <span className="admin-eyebrow">
        {report.targetType} · {report.reason}
      </span>
      <h2>{report.account?.displayName ?? "Noma'lum hisob"}</h2>
      <dl className="admin-facts">
        <AdminFact label="Shikoyatlar" value={report.reportCount} />
        <AdminFact label="Hisob tarixi" value={`${report.account?.actionCount ?? 0} amal`} />
        <AdminFact label="Sana" value={formatAdminTime(report.createdAt)} />
      </dl>
      {report.description === null ? null : (
        <AdminNote title="Murojaat matni">{report.description}</AdminNote>
      )}
      {target === null ? null : (
        <AdminNote title={`Shikoyat qilingan ${target.kind.toLowerCase()}`}>
          <p>{target.body ?? target.entityType ?? target.id}</p>
          {(target.media ?? []).map((media) => (
            <ReportMedia key={media.id} media={media} />
          ))}
          {target.isRemoved === true ? <p>Kontent allaqachon olib tashlangan.</p> : null}
        </AdminNote>
      )}
      {report.reviewerNotes === null ? null : (
        <AdminNote title="Oldingi qayd">{report.reviewerNotes}</AdminNote>
      )}
      {OPEN_STATUSES.includes(report.status) ? (
        <div className="admin-actions">
          {REPORT_DECISIONS.map(([action, label]) => (
            <Button
              key={action}
              variant={action === DISMISS_ACTION ? 'secondary' : 'danger'}
              onClick={() => {
                onDecide(action);
              }}
            >
              {label}
            </Button>
          ))}
        </div>
      ) : null}
    </article>
  );
}

interface ReportRowProps {
  readonly report: ModerationReport;
  readonly selected: boolean;
  readonly onSelect: (reportId: string) => void;
}

// Long lists stay quick to select in: only the rows whose selection changed render again.
const ReportRow = memo(function ReportRow({ report, selected, onSelect }: ReportRowProps) {
  return (
    <button
      type="button"
      className={joinClassNames('admin-row', selected && 'is-selected')}
      aria-current={selected ? 'true' : undefined}
      onClick={() => {
        onSelect(report.id);
      }}
    >
      <span className="admin-row-title">
        {report.targetType}
        <span className="admin-tag">{statusLabel(report.status)}</span>
      </span>
      <span>
        {report.reason} · {report.reportCount} ta shikoyat
      </span>
      <span className="admin-row-meta">
        {report.reporter.displayName} · {formatAdminTime(report.createdAt)}
      </span>
    </button>
  );
});

// Only the rows near the view are in the page: with thousands loaded, every further page would
// otherwise lay out the whole list again.
const DRAWN_BEYOND_VIEW_PX = 1200;

const ReportList = forwardRef<HTMLUListElement, HTMLAttributes<HTMLUListElement>>(
  function ReportList(props, ref) {
    return <ul {...props} ref={ref} className="admin-virtual-list" />;
  },
);

function ReportItem(props: HTMLAttributes<HTMLLIElement>) {
  return <li {...props} />;
}

const REPORT_LIST_PARTS = { List: ReportList, Item: ReportItem };

export function ReportsScreen() {
  const [status, setStatus] = useState<string>('PENDING');
  const [selected, setSelected] = useState<string | null>(null);
  const [decision, setDecision] = useState<string | null>(null);
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const counts = useQuery({ queryKey: adminKeys.reportCounts, queryFn: adminApi.reportCounts });
  const list = usePagedList(adminKeys.reportList(status), (cursor) =>
    adminApi.reports(status, cursor),
  );
  const action = useAdminAction();

  const confirm = (reason: string, notes: string) => {
    if (selected === null || decision === null) return;
    void action.run(() => adminApi.decideReport(selected, decision, reason, notes), {
      success: 'Qaror saqlandi',
      invalidate: [adminKeys.reports, adminKeys.reportDetails],
      onSuccess: () => {
        setDecision(null);
        setSelected(null);
      },
    });
  };

  return (
    <section className="admin-screen">
      <AdminHead
        eyebrow="Moderatsiya"
        title="Shikoyatlar"
        text="Eski murojaatlar birinchi. Qaror bir obyektga tegishli barcha ochiq shikoyatlarni yopadi."
      >
        <span className="admin-figure">{countText(counts.data?.pending)} kutilmoqda</span>
      </AdminHead>
      <div className="admin-filters" role="group" aria-label="Shikoyat holati">
        {REPORT_STATUS_LABELS.map(([id, label]) => (
          <button
            key={id}
            type="button"
            className={joinClassNames('admin-filter', id === status && 'is-active')}
            aria-pressed={id === status}
            onClick={() => {
              setStatus(id);
              setSelected(null);
            }}
          >
            {label}
            {id === ALL_STATUS ? null : (
              <span className="admin-filter-count">{countText(counts.data?.byStatus[id])}</span>
            )}
          </button>
        ))}
      </div>
      <div className="admin-split">
        <div className="admin-list" ref={setScroller}>
          <AdminListState
            loading={list.loading}
            error={list.error}
            empty={list.items.length === 0}
            onRetry={list.retry}
          >
            {scroller === null ? null : (
              <Virtuoso
                customScrollParent={scroller}
                data={list.items}
                computeItemKey={(_index, report) => report.id}
                components={REPORT_LIST_PARTS}
                increaseViewportBy={DRAWN_BEYOND_VIEW_PX}
                itemContent={(_index, report) => (
                  <ReportRow
                    report={report}
                    selected={report.id === selected}
                    onSelect={setSelected}
                  />
                )}
              />
            )}
            <AdminMoreButton hasMore={list.hasMore} busy={list.loadingMore} onMore={list.more} />
          </AdminListState>
        </div>
        <div className="admin-detail">
          {selected === null ? (
            <p className="admin-placeholder">Tafsilotlarni ko'rish uchun murojaatni tanlang.</p>
          ) : (
            <ReportDetail reportId={selected} onDecide={setDecision} />
          )}
        </div>
      </div>
      {decision === null ? null : (
        <AdminConfirmDialog
          key={decision}
          title={decisionLabel(decision)}
          description="Bu amal foydalanuvchiga ta'sir qiladi. Sabab foydalanuvchiga ko'rsatiladi."
          confirmLabel="Qarorni tasdiqlash"
          reasonRequired={decisionNeedsReason(decision)}
          notes
          busy={action.busy}
          onClose={() => {
            setDecision(null);
          }}
          onConfirm={confirm}
        />
      )}
    </section>
  );
}
