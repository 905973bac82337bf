// The composer's attachment flow: checks, one upload batch at a time with progress and cancel,
// the failed files for a retry, and removing an attached item (draft first, then the service,
// unless a message sent before may hold it).
import { useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { errorMessage } from '../../service/api-error';
import { deleteMedia } from '../../service/endpoints';
import type { MediaAsset } from '../../service/types';
import { attachmentRefusal } from '../attachments/attachment-checks';
import { uploadBatch } from '../attachments/upload-batch';
import { REMOVE_FROM_DRAFT_FAILED_TEXT } from '../session/composer-rules';

export const UPLOAD_CANCELLED_NOTICE = 'Fayl yuklash bekor qilindi.';

export function attachedNotice(count: number): string {
  return `${String(count)} ta fayl biriktirildi.`;
}

export interface AttachmentsInput {
  readonly media: readonly MediaAsset[];
  readonly setMedia: (update: (media: readonly MediaAsset[]) => readonly MediaAsset[]) => void;
  /** Ready, no outbox item, not sending. */
  readonly canAttach: boolean;
  readonly maxUploadBytes: number | null;
  /** Saves the draft at once with these media; rejects when the store refuses. */
  readonly saveDraftWith: (media: readonly MediaAsset[]) => Promise<void>;
  /** Whether an item came back from a message sent before, which may have landed with it. */
  readonly wasSent: (asset: MediaAsset) => boolean;
}

export interface Attachments {
  readonly uploading: boolean;
  readonly aborted: boolean;
  readonly progress: number | null;
  readonly error: string | null;
  readonly failedFiles: readonly File[];
  readonly notice: string | null;
  readonly removing: boolean;
  readonly attachFiles: (files: readonly File[]) => boolean;
  readonly cancel: () => void;
  readonly retry: () => void;
  readonly dismissError: () => void;
  readonly clearNotice: () => void;
  readonly removeAttachment: (asset: MediaAsset) => Promise<void>;
}

export function useAttachments(input: AttachmentsInput): Attachments {
  const [controller, setController] = useState<AbortController | null>(null);
  const [aborted, setAborted] = useState(false);
  const [progress, setProgress] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [failedFiles, setFailedFiles] = useState<readonly File[]>([]);
  const [notice, setNotice] = useState<string | null>(null);
  const [removing, setRemoving] = useState(false);
  const current = useRef<AbortController | null>(null);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      current.current?.abort();
    };
  }, []);

  const isCurrent = (batch: AbortController) => mounted.current && current.current === batch;

  const attachFiles = (files: readonly File[]): boolean => {
    if (files.length === 0 || !input.canAttach || current.current !== null) return false;
    setFailedFiles([]);
    setNotice(null);
    const refusal = attachmentRefusal(files, input.media, input.maxUploadBytes);
    if (refusal !== null) {
      setError(refusal);
      return false;
    }
    const batch = new AbortController();
    current.current = batch;
    setController(batch);
    setAborted(false);
    setProgress(0);
    setError(null);
    uploadBatch(files, batch.signal, (percent) => {
      if (isCurrent(batch) && !batch.signal.aborted) setProgress(percent);
    })
      .then(
        (assets) => {
          if (!isCurrent(batch) || batch.signal.aborted) return;
          input.setMedia((media) => [...media, ...assets]);
          setError(null);
          setFailedFiles([]);
          setNotice(attachedNotice(assets.length));
        },
        (failure: unknown) => {
          if (!isCurrent(batch) || batch.signal.aborted) return;
          setError(errorMessage(failure));
          setFailedFiles(files);
        },
      )
      .finally(() => {
        if (!isCurrent(batch)) return;
        if (batch.signal.aborted) {
          setFailedFiles([]);
          setNotice(UPLOAD_CANCELLED_NOTICE);
        }
        current.current = null;
        setController(null);
        setProgress(null);
      });
    return true;
  };

  return {
    uploading: controller !== null,
    aborted,
    progress,
    error,
    failedFiles,
    notice,
    removing,
    attachFiles,
    cancel: () => {
      if (current.current === null) return;
      setAborted(true);
      current.current.abort();
    },
    retry: () => {
      attachFiles(failedFiles);
    },
    dismissError: () => {
      setError(null);
      setFailedFiles([]);
    },
    clearNotice: () => {
      setNotice(null);
    },
    removeAttachment: async (asset) => {
      setError(null);
      setNotice(null);
      const letGo = input.wasSent(asset);
      const remaining = input.media.filter((item) => item.id !== asset.id);
      input.setMedia(() => remaining);
      setRemoving(true);
      try {
        await input.saveDraftWith(remaining);
      } catch (failure) {
        if (mounted.current) {
          input.setMedia((media) =>
            media.some((item) => item.id === asset.id) ? media : [...media, asset],
          );
          setError(errorMessage(failure));
          setRemoving(false);
        } else {
          toast.error(REMOVE_FROM_DRAFT_FAILED_TEXT);
        }
        return;
      }
      // A message that may have landed would be left with a broken picture: only let it go.
      if (!letGo) {
        try {
          await deleteMedia(asset.id);
        } catch {
          // The draft no longer names it; a leftover upload is the service's to expire.
        }
      }
      if (mounted.current) setRemoving(false);
    },
  };
}
