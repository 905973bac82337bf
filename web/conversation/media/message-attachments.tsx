// Everything attached to a message: the pictures together in one grid, then each other file in
// order as a video tile, a voice player or a document link.
import { FileText, Hourglass } from 'lucide-react';
import { openLinkExternally } from '../../service/native/opener';
import type { MediaAsset } from '../../service/types';
import { MessageImageGrid } from './message-image-grid';
import { VideoMessagePreview } from './video-message-preview';
import { VoiceAttachment } from './voice-player';
import './media.css';

export const ATTACHMENT_TEXTS = {
  preparing: 'Media tayyorlanmoqda',
  document: 'Biriktirilgan fayl',
  file: 'Fayl',
  open: 'Ochish',
} as const;

const LINK_SCHEMES: ReadonlySet<string> = new Set(['http:', 'https:']);

/** The document's URL when it may be a link target (http or https only). */
export function documentLinkTarget(url: string): string | null {
  try {
    return LINK_SCHEMES.has(new URL(url).protocol) ? url : null;
  } catch {
    return null;
  }
}

function DocumentAttachment({ attachment, url }: { attachment: MediaAsset; url: string }) {
  const target = documentLinkTarget(url);
  const content = (
    <>
      <FileText aria-hidden="true" />
      <span className="document-attachment-text">
        <strong>{ATTACHMENT_TEXTS.document}</strong>
        <span>{attachment.mimeType || ATTACHMENT_TEXTS.file}</span>
      </span>
      <span className="document-attachment-open">{ATTACHMENT_TEXTS.open}</span>
    </>
  );
  // Any other scheme (javascript:, file:, …) is drawn, but never followed.
  return target === null ? (
    <div className="document-attachment">{content}</div>
  ) : (
    <a
      className="document-attachment"
      href={target}
      target="_blank"
      rel="noopener noreferrer"
      onClick={(event) => {
        openLinkExternally(event, target);
      }}
    >
      {content}
    </a>
  );
}

function OtherAttachment({ attachment }: { readonly attachment: MediaAsset }) {
  const url = attachment.url;
  if (url === null) {
    return (
      <div className="unavailable-media">
        <Hourglass aria-hidden="true" />
        <span>{ATTACHMENT_TEXTS.preparing}</span>
      </div>
    );
  }
  switch (attachment.kind) {
    case 'VIDEO':
      return <VideoMessagePreview attachment={attachment} />;
    case 'AUDIO':
      return <VoiceAttachment attachment={attachment} />;
    default:
      return <DocumentAttachment attachment={attachment} url={url} />;
  }
}

export function MessageAttachments({
  attachments,
}: {
  readonly attachments: readonly MediaAsset[] | null | undefined;
}) {
  if (!attachments || attachments.length === 0) return null;
  const images = attachments.filter((attachment) => attachment.kind === 'IMAGE');
  const others = attachments.filter((attachment) => attachment.kind !== 'IMAGE');
  return (
    <div className="message-attachments">
      {images.length > 0 && <MessageImageGrid images={images} />}
      {others.map((attachment) => (
        <OtherAttachment key={attachment.id} attachment={attachment} />
      ))}
    </div>
  );
}
