// The editor state both advertising screens share: which record is open, its form, the upload
// and save flags, and the generation that keeps late results away from a reopened form.

import { useQueryClient, type QueryKey } from '@tanstack/react-query';
import { useRef, useState } from 'react';
import { toast } from 'sonner';
import { errorMessage } from '../service/api-error';
import { deleteMedia } from '../service/endpoints';
import type { MediaAsset } from '../service/types';
import { checkScheduleOrder } from './ad-model';

export const MEDIA_UPLOADED_TEXT = 'Media yuklandi';

export interface AdEditorOptions<R, F> {
  readonly blank: () => F;
  readonly formOf: (record: R) => F;
  readonly queryKey: QueryKey;
  readonly savedText: string;
}

export function useAdEditor<R, F extends { startsAt: string; endsAt: string }>(
  options: AdEditorOptions<R, F>,
) {
  const queryClient = useQueryClient();
  const [editing, setEditing] = useState<R | 'new' | null>(null);
  const [form, setForm] = useState<F>(options.blank);
  const [uploading, setUploading] = useState(false);
  const [saving, setSaving] = useState(false);
  const generation = useRef(0);

  const open = (record: R | 'new') => {
    generation.current += 1;
    setUploading(false);
    setSaving(false);
    setForm(record === 'new' ? options.blank() : options.formOf(record));
    setEditing(record);
  };

  const close = () => {
    generation.current += 1;
    setEditing(null);
  };

  const change = (part: Partial<F>) => {
    setForm((current) => ({ ...current, ...part }));
  };

  /** Sets an end of the schedule, the part every advertising form shares. */
  const reschedule = (part: { startsAt: string } | { endsAt: string }) => {
    setForm((current) => ({ ...current, ...part }));
  };

  /** Uploads a chosen file; its result reaches only the editor it was chosen in. */
  const upload = async (
    send: () => Promise<MediaAsset>,
    apply: (asset: MediaAsset) => Partial<F>,
  ) => {
    const started = generation.current;
    setUploading(true);
    try {
      const asset = await send();
      if (started !== generation.current) {
        // No form will ever name it: give it back rather than leave an orphan at the service.
        void deleteMedia(asset.id).catch(() => undefined);
        return;
      }
      change(apply(asset));
      toast.success(MEDIA_UPLOADED_TEXT);
    } catch (error) {
      if (started !== generation.current) return;
      toast.error(errorMessage(error));
    }
    setUploading(false);
  };

  /** Sends the form after the schedule check and the screen's own check. */
  const save = async (problem: string | null, send: () => Promise<unknown>) => {
    if (saving || uploading) return;
    if (!checkScheduleOrder(form.startsAt, form.endsAt)) return;
    if (problem !== null) {
      toast.error(problem);
      return;
    }
    const started = generation.current;
    setSaving(true);
    try {
      await send();
    } catch (error) {
      toast.error(errorMessage(error));
      setSaving(false);
      return;
    }
    setSaving(false);
    // A save that ends after the editor was closed still refreshes and reports.
    if (started === generation.current) close();
    void queryClient.invalidateQueries({ queryKey: options.queryKey });
    toast.success(options.savedText);
  };

  return { editing, form, change, reschedule, uploading, saving, open, close, upload, save };
}
