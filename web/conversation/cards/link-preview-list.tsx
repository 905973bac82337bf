// The link previews of a message: its own, or (while the service is still making them) fetched
// once per message and edit; only http(s) links, at most three.
import { useId } from 'react';
import { useQuery } from '@tanstack/react-query';
import { ExternalLink, Globe, RotateCw } from 'lucide-react';
import { getMessageLinkPreviews } from '../../service/endpoints';
import { openLinkExternally } from '../../service/native/opener';
import type { LinkPreview, Message } from '../../service/types';

export const MAX_LINK_PREVIEWS = 3;
export const LINK_PREVIEWS_FRESH_MS = 60_000;
export const LINK_PREVIEW_TEXTS = {
  loading: "Havola ko'rinishi yuklanmoqda…",
  retry: 'Havolani qayta yuklash',
  open: ' havolasini ochish',
} as const;

export const linkPreviewsKey = (message: Pick<Message, 'id' | 'editedAt'>) =>
  ['message-link-previews', message.id, message.editedAt] as const;

const LINK_SCHEMES: ReadonlySet<string> = new Set(['http:', 'https:']);

function isWebLink(url: string): boolean {
  try {
    return LINK_SCHEMES.has(new URL(url).protocol);
  } catch {
    return false;
  }
}

/** The previews to draw: http(s) ones only, at most three. */
export function drawnLinkPreviews(previews: readonly LinkPreview[]): LinkPreview[] {
  return previews.filter((preview) => isWebLink(preview.url)).slice(0, MAX_LINK_PREVIEWS);
}

function LinkPreviewCard({ preview }: { preview: LinkPreview }) {
  const image = preview.image !== null && isWebLink(preview.image) ? preview.image : null;
  const detailsId = useId();
  return (
    <a
      className="message-link-preview"
      href={preview.url}
      target="_blank"
      rel="noopener noreferrer"
      aria-label={`${preview.title}${LINK_PREVIEW_TEXTS.open}`}
      // The name holds the title only; the site and the description, shown beside it, are read
      // as its description, so the name still contains all of the link's own visible text.
      aria-describedby={detailsId}
      onClick={(event) => {
        openLinkExternally(event, preview.url);
      }}
    >
      {image !== null ? (
        <img src={image} alt="" loading="lazy" decoding="async" />
      ) : (
        <Globe className="message-link-preview-placeholder" aria-hidden="true" />
      )}
      <span className="message-link-preview-text">
        <span className="message-link-preview-site" aria-hidden="true">
          {preview.siteName}
        </span>
        <strong>{preview.title}</strong>
        {preview.description && <span aria-hidden="true">{preview.description}</span>}
        <span id={detailsId} hidden>
          {[preview.siteName, preview.description].filter(Boolean).join('. ')}
        </span>
      </span>
      <ExternalLink aria-hidden="true" />
    </a>
  );
}

export function LinkPreviewList({ message }: { message: Message }) {
  const pending = message.linkPreviewState === 'pending';
  const fetched = useQuery({
    queryKey: linkPreviewsKey(message),
    queryFn: () => getMessageLinkPreviews(message),
    enabled: pending,
    staleTime: LINK_PREVIEWS_FRESH_MS,
    // Fetched once per message and edit, never polled.
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
  });
  const previews = drawnLinkPreviews(pending ? (fetched.data ?? []) : message.linkPreviews);

  if (previews.length > 0) {
    return (
      <div className="message-link-previews">
        {previews.map((preview, index) => (
          <LinkPreviewCard key={`${index}:${preview.url}`} preview={preview} />
        ))}
      </div>
    );
  }
  if (pending && fetched.isPending) {
    return (
      <div className="message-preview-state" role="status">
        {LINK_PREVIEW_TEXTS.loading}
      </div>
    );
  }
  if (pending && fetched.isError) {
    return (
      <button
        type="button"
        className="message-preview-state"
        onClick={() => {
          void fetched.refetch();
        }}
      >
        <RotateCw aria-hidden="true" /> {LINK_PREVIEW_TEXTS.retry}
      </button>
    );
  }
  return null;
}
