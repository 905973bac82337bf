// The settings card that changes the business's cover picture, with its upload's progress.
import '../shared/business-day.css';
import { CheckCircle2 } from 'lucide-react';
import { useId, useRef, useState, type ChangeEvent } from 'react';
import { useSessionStore } from '../../service/session-store';
import type { ManagedBusiness } from '../../service/types';
import { Button } from '../../kit';
import { RETRY_TEXT } from '../shared/business-load-error';
import { BusinessCoverImage } from './business-cover-image';
import { COVER_ACCEPT, COVER_GALLERY_MAX, coverFileProblem } from './cover-model';
import { OPERATION_ACTION_ATTRIBUTE, OPERATION_ID_ATTRIBUTE } from '../shared/operation-focus';
import { COVER_RECORD, useBusinessCover, type BusinessCover } from './use-business-cover';

export const COVER_CARD_TEXTS = {
  title: 'Muqova va media',
  lead: 'Biznesingizni tanitadigan rasm tanlang.',
  formats: 'JPEG, PNG, WebP yoki HEIC · 15 MB gacha',
  keeps: 'Oldingi rasmlar galereyada qoladi.',
  full: "Galereya to'la: oxirgi rasm yangi rasm bilan almashtiriladi.",
  room: 'Galereyada 8 tagacha rasm saqlanadi.',
  input: 'Muqova rasmi',
  replace: 'Muqovani almashtirish',
  choose: 'Rasm tanlash',
  progress: 'Rasm yuklanishi',
  saving: 'Muqova saqlanmoqda…',
  processing: 'Rasm qayta ishlanmoqda…',
  uploading: 'Rasm yuklanmoqda…',
  cancelled: 'Yuklash bekor qilindi.',
  saveFailed: 'Rasm yuklandi, lekin muqova saqlanmadi.',
  uploadFailed: "Rasm yuklanmadi. Qayta urinib ko'ring.",
  done: 'Muqova yangilandi',
  idle: "Yangi rasm biznesingizning muqovasi bo'ladi.",
  cancel: 'Yuklashni bekor qilish',
} as const;

/** The status line of the cover, in the order its cases are tested. */
export function coverStatusText(cover: Pick<BusinessCover, 'latest' | 'progress'>): string {
  const latest = cover.latest;
  if (latest?.status === 'pending') {
    if (cover.progress?.stage === 'saving') return COVER_CARD_TEXTS.saving;
    if (cover.progress?.percent === 100) return COVER_CARD_TEXTS.processing;
    return COVER_CARD_TEXTS.uploading;
  }
  if (latest?.status === 'error') {
    if (latest.input.cancelled) return COVER_CARD_TEXTS.cancelled;
    return latest.input.uploaded === null
      ? COVER_CARD_TEXTS.uploadFailed
      : COVER_CARD_TEXTS.saveFailed;
  }
  if (latest?.status === 'success') return COVER_CARD_TEXTS.done;
  return COVER_CARD_TEXTS.idle;
}

function CoverCard({ business }: { readonly business: ManagedBusiness }) {
  const { focus, latest, progress, pending, canEdit, run, cancel, retry } =
    useBusinessCover(business);
  const { regionRef } = focus;
  const [problem, setProblem] = useState<string | null>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const ids = useId();
  const media = business.media;
  const allowed = canEdit && !pending;
  const uploading = pending && progress?.stage === 'uploading';
  const failed = latest?.status === 'error' && !latest.input.cancelled;

  const onChosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (file === undefined) return;
    const message = coverFileProblem(file);
    setProblem(message);
    if (message !== null) {
      buttonRef.current?.focus();
      return;
    }
    run(file);
  };

  let bar = null;
  if (pending) {
    const percent = progress?.percent ?? null;
    bar = (
      <progress
        className="business-cover-progress"
        aria-label={COVER_CARD_TEXTS.progress}
        max={100}
        {...(percent === null ? {} : { value: percent })}
      />
    );
  } else if (latest?.status === 'success') {
    bar = (
      <progress
        className="business-cover-progress"
        aria-label={COVER_CARD_TEXTS.progress}
        max={100}
        value={100}
      />
    );
  }

  return (
    <section
      ref={regionRef}
      className="settings-card cover-settings"
      aria-labelledby={`${ids}-title`}
      tabIndex={-1}
      {...{ [OPERATION_ID_ATTRIBUTE]: COVER_RECORD }}
    >
      <h3 id={`${ids}-title`}>{COVER_CARD_TEXTS.title}</h3>
      <p>{COVER_CARD_TEXTS.lead}</p>
      <BusinessCoverImage media={media[0]} />
      <p className="cover-formats">{COVER_CARD_TEXTS.formats}</p>
      <p className="cover-gallery-note">
        {`${COVER_CARD_TEXTS.keeps} ${media.length >= COVER_GALLERY_MAX ? COVER_CARD_TEXTS.full : COVER_CARD_TEXTS.room}`}
      </p>
      <input
        ref={inputRef}
        type="file"
        hidden
        aria-label={COVER_CARD_TEXTS.input}
        accept={COVER_ACCEPT}
        onChange={onChosen}
      />
      <div className="cover-actions">
        <Button
          ref={buttonRef}
          variant="secondary"
          disabled={!allowed}
          {...{ [OPERATION_ACTION_ATTRIBUTE]: 'choose' }}
          onClick={() => {
            inputRef.current?.click();
          }}
        >
          {media.length > 0 ? COVER_CARD_TEXTS.replace : COVER_CARD_TEXTS.choose}
        </Button>
        {uploading ? (
          <Button variant="ghost" {...{ [OPERATION_ACTION_ATTRIBUTE]: 'cancel' }} onClick={cancel}>
            {COVER_CARD_TEXTS.cancel}
          </Button>
        ) : null}
        {failed ? (
          <Button
            variant="secondary"
            disabled={!canEdit}
            {...{ [OPERATION_ACTION_ATTRIBUTE]: 'retry' }}
            onClick={retry}
          >
            {RETRY_TEXT}
          </Button>
        ) : null}
      </div>
      <div className="cover-feedback">
        {latest !== undefined && problem === null ? (
          <span className="cover-file-name">{latest.input.fileName}</span>
        ) : null}
        {bar}
        {problem !== null ? (
          <p className="business-cover-status" role="alert">
            {problem}
          </p>
        ) : (
          <p className="business-cover-status" role="status">
            {latest?.status === 'success' ? <CheckCircle2 aria-hidden="true" size={14} /> : null}
            {coverStatusText({ latest, progress })}
          </p>
        )}
      </div>
    </section>
  );
}

/** The settings card that changes the business's cover picture. */
export function BusinessCoverCard({ business }: { readonly business: ManagedBusiness }) {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  return <CoverCard key={`${viewerId}:${business.id}`} business={business} />;
}
