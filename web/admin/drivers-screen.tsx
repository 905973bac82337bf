import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Button, joinClassNames } from '../kit';
import { adminApi } from './admin-api';
import { formatAdminTime, safeMediaUrl } from './admin-format';
import { AdminFact, AdminHead, AdminNote } from './admin-head';
import { countText, usePagedList } from './admin-lists';
import { adminKeys } from './admin-query-keys';
import { AdminSplit } from './admin-split';
import { AdminConfirmDialog, AdminSearch, useAdminAction, useAdminSearch } from './admin-shared';
import type { DriverApplication } from './admin-types';

export const DRIVER_STATUS_FILTERS = ['PENDING', 'APPROVED', 'REJECTED', 'UNSUBMITTED', 'ALL'];
const ALL_STATUS = 'ALL';
const NOTE_LABEL = 'Haydovchiga izoh';

function vehicleText(application: DriverApplication): string {
  const { make, model, year } = application.vehicle;
  const parts = [make, model, year === null ? null : String(year)].filter(
    (part): part is string => part !== null && part !== '',
  );
  return parts.length === 0 ? '—' : parts.join(' ');
}

function DriverDocument({ id, url }: { readonly id: string; readonly url: string | null }) {
  const safe = safeMediaUrl(url);
  if (safe === null) return <span className="admin-document">Media #{id}</span>;
  return (
    <a className="admin-document" href={safe} target="_blank" rel="noopener noreferrer">
      <img src={safe} alt={`Haydovchi hujjati ${id}`} />
    </a>
  );
}

function DriverDetailBody({
  application,
  onDecide,
}: {
  readonly application: DriverApplication;
  readonly onDecide: (approve: boolean) => void;
}) {
  const { applicant, vehicle, verification, stats } = application;
  return (
    <article className="admin-detail-body">
      <span className="admin-eyebrow">{verification.status}</span>
      <h2>{applicant.displayName}</h2>
      <p className="admin-row-meta">
        {applicant.username === null ? '—' : `@${applicant.username}`} · {applicant.phone}
      </p>
      <dl className="admin-facts">
        <AdminFact label="Akkaunt ochilgan" value={formatAdminTime(applicant.joinedAt)} />
        <AdminFact label="Avtomobil" value={vehicleText(application)} />
        <AdminFact label="Davlat raqami" value={vehicle.plateNumber ?? '—'} />
        <AdminFact label="Toifa" value={vehicle.class} />
        <AdminFact label="Yo'nalish" value={application.capabilities.join(', ')} />
        <AdminFact label="Guvohnoma" value={application.licenceNumber ?? '—'} />
        <AdminFact label="Safarlar" value={stats.tripCount} />
        <AdminFact label="Reyting" value={stats.rating ?? '—'} />
      </dl>
      {verification.note === null ? null : (
        <AdminNote title="Oldingi izoh">{verification.note}</AdminNote>
      )}
      {verification.missing.length === 0 ? null : (
        <AdminNote title="Yetishmaydi">{verification.missing.join(', ')}</AdminNote>
      )}
      <AdminNote title="Hujjatlar">
        {application.documents.length === 0 ? (
          <p>Hujjat yuklanmagan.</p>
        ) : (
          <div className="admin-documents">
            {application.documents.map((document) => (
              <DriverDocument key={document.id} id={document.id} url={document.url} />
            ))}
          </div>
        )}
      </AdminNote>
      {verification.status === 'PENDING' ? (
        <div className="admin-actions">
          <Button
            onClick={() => {
              onDecide(true);
            }}
          >
            Tasdiqlash
          </Button>
          <Button
            variant="danger"
            onClick={() => {
              onDecide(false);
            }}
          >
            Rad etish
          </Button>
        </div>
      ) : null}
    </article>
  );
}

export function DriverApplicationsScreen() {
  const [status, setStatus] = useState('PENDING');
  const { search, setSearch, deferred } = useAdminSearch();
  const [selected, setSelected] = useState<string | null>(null);
  const [deciding, setDeciding] = useState<boolean | null>(null);
  const counts = useQuery({ queryKey: adminKeys.driverCounts, queryFn: adminApi.driverCounts });
  const list = usePagedList(adminKeys.driverList(status, deferred), (cursor) =>
    adminApi.drivers(status, deferred, cursor),
  );
  const detail = useQuery({
    queryKey: adminKeys.driver(selected ?? ''),
    queryFn: () => adminApi.driver(selected ?? ''),
    enabled: selected !== null,
  });
  const action = useAdminAction();

  const confirm = (note: string) => {
    if (selected === null || deciding === null) return;
    void action.run(() => adminApi.decideDriver(selected, deciding, note), {
      success: "Haydovchi arizasi ko'rib chiqildi",
      invalidate: [adminKeys.drivers, adminKeys.driverDetails],
      onSuccess: () => {
        setDeciding(null);
        setSelected(null);
      },
    });
  };

  return (
    <section className="admin-screen">
      <AdminHead
        eyebrow="Transport"
        title="Haydovchi arizalari"
        text="Hujjatlar, avtomobil va akkaunt tarixini ko'rib qaror qiling."
      >
        <span className="admin-figure">{countText(counts.data?.PENDING)} kutilmoqda</span>
      </AdminHead>
      <div className="admin-toolbar">
        <div className="admin-filters" role="group" aria-label="Ariza holati">
          {DRIVER_STATUS_FILTERS.map((id) => (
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
              {id}
              {id === ALL_STATUS ? null : (
                <span className="admin-filter-count">{countText(counts.data?.[id])}</span>
              )}
            </button>
          ))}
        </div>
        <AdminSearch
          value={search}
          placeholder="Ism, raqam yoki avtomobil"
          onChange={(value) => {
            setSearch(value);
            setSelected(null);
          }}
        />
      </div>
      <AdminSplit
        list={list}
        selected={selected}
        onSelect={setSelected}
        placeholder="Arizani tanlang."
        detail={detail}
        renderDetail={(application) => (
          <DriverDetailBody application={application} onDecide={setDeciding} />
        )}
        row={(application) => (
          <>
            <span className="admin-row-title">
              {application.applicant.displayName}
              <span className="admin-tag">{application.verification.status}</span>
            </span>
            <span>
              {application.vehicle.plateNumber ?? 'Raqamsiz'} ·{' '}
              {application.vehicle.make ?? application.vehicle.class}
            </span>
            <span className="admin-row-meta">
              {application.applicant.phone} ·{' '}
              {formatAdminTime(application.verification.submittedAt)}
            </span>
          </>
        )}
      />
      {deciding === null ? null : (
        <AdminConfirmDialog
          key={String(deciding)}
          title={deciding ? 'Haydovchini tasdiqlash' : 'Arizani rad etish'}
          description={
            deciding
              ? 'Hujjatlarni tekshirganingizni tasdiqlang.'
              : "Izoh haydovchiga ko'rsatiladi va nimani tuzatish kerakligini tushuntiradi."
          }
          confirmLabel={deciding ? 'Tasdiqlash' : 'Rad etish'}
          reasonLabel={NOTE_LABEL}
          reasonRequired={!deciding}
          busy={action.busy}
          onClose={() => {
            setDeciding(null);
          }}
          onConfirm={confirm}
        />
      )}
    </section>
  );
}
