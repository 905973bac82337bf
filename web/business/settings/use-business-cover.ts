// The cover change: upload the chosen picture with visible progress (cancellable), then make it the
// first picture of the gallery. A tracked change, so its progress and outcome outlive the card.
import { skipToken, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { updateBusiness, uploadMedia } from '../../service/endpoints';
import { sessionStore, useSessionStore } from '../../service/session-store';
import type { ManagedBusiness, MediaAsset } from '../../service/types';
import { businessKeys, patchBusinessCaches } from '../shared/business-queries';
import { canEditBusiness } from '../shared/can-edit-business';
import { coverFileProblem, coverMediaIds, uploadPercent } from './cover-model';
import {
  useOperationFocus,
  type OperationFinisher,
  type OperationFocus,
} from '../shared/operation-focus';
import {
  SESSION_CLOSED_TEXT,
  currentViewerId,
  isTrackedPending,
  startTrackedChange,
  useTrackedChanges,
  type TrackedMember,
  type TrackedOutcome,
} from '../shared/tracked-change';

export const COVER_RECORD = 'cover';
export const COVER_TEXTS = {
  noPermission: 'Yuklash uchun ruxsat mavjud emas',
  chooseAgain: 'Rasmni qayta tanlang',
  notImage: 'Rasm fayli talab qilinadi',
  defaultName: 'Rasm',
} as const;

export type CoverStage = 'uploading' | 'saving';

export interface CoverProgress {
  readonly stage: CoverStage;
  readonly percent: number | null;
}

/** The input of one cover change; the upload writes its media here so a retry only saves. */
export interface CoverInput {
  readonly businessId: string;
  file: File | null;
  uploaded: MediaAsset | null;
  readonly fileName: string;
  stage: CoverStage;
  readonly controller: AbortController;
  cancelled: boolean;
}

export const coverKeys = {
  progress: (viewerId: string, businessId: string) =>
    ['business-cover-progress', viewerId, businessId] as const,
  change: (viewerId: string, businessId: string) =>
    ['business-cover', viewerId, businessId] as const,
};

function mayEditCached(client: QueryClient, businessId: string): boolean {
  const cached = client.getQueryData<ManagedBusiness>(businessKeys.detail(businessId));
  return cached === undefined || canEditBusiness(cached);
}

function coverMember(
  client: QueryClient,
  viewerId: string,
  businessId: string,
): TrackedMember<CoverInput, ManagedBusiness> {
  const progressKey = coverKeys.progress(viewerId, businessId);
  const setProgress = (progress: CoverProgress) => {
    client.setQueryData<CoverProgress | null>(progressKey, progress);
  };
  return {
    mutationKey: coverKeys.change(viewerId, businessId),
    record: () => COVER_RECORD,
    refusal: COVER_TEXTS.noPermission,
    patchedKeys: () => [businessKeys.detail(businessId), businessKeys.mine],
    request: async (input) => {
      const signal = input.controller.signal;
      const allowed = () =>
        currentViewerId() === viewerId && !signal.aborted && mayEditCached(client, businessId);
      // A change of the signed-in viewer stops the upload at once.
      const unsubscribe = sessionStore.subscribe((state) => {
        if ((state.viewer?.id ?? null) !== viewerId) input.controller.abort();
      });
      let uploadedNow = input.uploaded !== null;
      try {
        if (!allowed()) throw new Error(COVER_TEXTS.noPermission);
        if (input.uploaded === null) {
          if (input.file === null) throw new Error(COVER_TEXTS.chooseAgain);
          let shown: number | null = null;
          const asset = await uploadMedia(input.file, {
            signal,
            onProgress: (sent, total) => {
              const percent = uploadPercent(sent, total);
              if (percent === null || percent === shown) return;
              shown = percent;
              setProgress({ stage: 'uploading', percent });
            },
          });
          // An answer that is not a picture is never kept: no retry may save it as the cover.
          if (asset.kind !== 'IMAGE') throw new Error(COVER_TEXTS.notImage);
          input.uploaded = asset;
          uploadedNow = true;
        }
        if (!allowed()) throw new Error(COVER_TEXTS.noPermission);
        input.stage = 'saving';
        setProgress({ stage: 'saving', percent: 100 });
        const cached = client.getQueryData<ManagedBusiness>(businessKeys.detail(businessId));
        const current = (cached?.media ?? []).map((media) => media.id);
        const answer = await updateBusiness(
          businessId,
          { mediaIds: coverMediaIds(input.uploaded.id, current) },
          signal,
        );
        if (currentViewerId() !== viewerId || signal.aborted) throw new Error(SESSION_CLOSED_TEXT);
        input.file = null;
        return answer;
      } catch (error) {
        // The file stays only for a retry that must upload it again.
        const keepFile = !uploadedNow && !input.cancelled && currentViewerId() === viewerId;
        if (!keepFile) input.file = null;
        throw error;
      } finally {
        unsubscribe();
      }
    },
    patch: (cache, _input, answer) => {
      patchBusinessCaches(cache, businessId, { media: answer.media });
    },
  };
}

export interface BusinessCover {
  readonly focus: OperationFocus;
  readonly progress: CoverProgress | null;
  readonly latest: TrackedOutcome<CoverInput, ManagedBusiness> | undefined;
  readonly canEdit: boolean;
  readonly pending: boolean;
  readonly run: (file: File | null, uploaded?: MediaAsset | null, fileName?: string) => boolean;
  readonly cancel: () => void;
  readonly retry: () => void;
}

export function useBusinessCover(business: ManagedBusiness): BusinessCover {
  const client = useQueryClient();
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const focus = useOperationFocus();
  const member = coverMember(client, viewerId, business.id);
  const progressKey = coverKeys.progress(viewerId, business.id);
  const progress =
    useQuery<CoverProgress | null>({
      queryKey: progressKey,
      queryFn: skipToken,
      initialData: null,
      gcTime: Infinity,
      staleTime: Infinity,
    }).data ?? null;
  const latest = useTrackedChanges<CoverInput, ManagedBusiness>(member.mutationKey).get(
    COVER_RECORD,
  );
  const canEdit = canEditBusiness(business);
  const pending = latest?.status === 'pending';

  const run = (file: File | null, uploaded: MediaAsset | null = null, fileName?: string) => {
    if (currentViewerId() !== viewerId) return false;
    if (!canEdit || !mayEditCached(client, business.id)) return false;
    if (uploaded === null && (file === null || coverFileProblem(file) !== null)) return false;
    if (isTrackedPending(client, member.mutationKey, COVER_RECORD)) return false;
    client.setQueryData<CoverProgress | null>(
      progressKey,
      uploaded === null ? { stage: 'uploading', percent: null } : { stage: 'saving', percent: 100 },
    );
    const input: CoverInput = {
      businessId: business.id,
      file,
      uploaded,
      fileName: fileName ?? file?.name ?? COVER_TEXTS.defaultName,
      stage: uploaded === null ? 'uploading' : 'saving',
      controller: new AbortController(),
      cancelled: false,
    };
    const finish: OperationFinisher = focus.begin(COVER_RECORD, null, 'choose');
    return startTrackedChange(client, member, viewerId, input, finish);
  };

  const cancel = () => {
    const input = latest?.input;
    if (input === undefined || !pending || input.stage !== 'uploading') return;
    input.cancelled = true;
    input.controller.abort();
  };

  const retry = () => {
    const input = latest?.input;
    if (input === undefined || pending) return;
    run(input.file, input.uploaded, input.fileName);
  };

  return { focus, progress, latest, canEdit, pending, run, cancel, retry };
}
