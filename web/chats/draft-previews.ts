// The chat list's draft line: the text of each conversation's unsent main draft, kept in a small
// store fed by the composer store's reports.
import { useStore } from 'zustand';
import { createStore } from 'zustand/vanilla';
import { isThreadScope, type Draft } from '../composer';

export const ATTACHMENT_PREVIEW_TEXT = 'Biriktirilgan fayl';

export interface DraftSource {
  listDrafts(): Promise<[string, Draft][]>;
  subscribeDrafts(listener: (scope: string, draft: Draft | null) => void): () => void;
}

type Previews = Readonly<Record<string, string>>;

export const draftPreviewStore = createStore<Previews>(() => ({}));

/** The draft's text on one line, or the attachment text for media only; null for nothing. */
export function draftPreviewText(draft: Pick<Draft, 'body' | 'media'>): string | null {
  const text = draft.body.replace(/\s+/gu, ' ').trim();
  if (text !== '') return text;
  return draft.media.length > 0 ? ATTACHMENT_PREVIEW_TEXT : null;
}

function applyDraft(scope: string, draft: Draft | null): void {
  if (isThreadScope(scope)) return;
  const text = draft === null ? null : draftPreviewText(draft);
  const current = draftPreviewStore.getState();
  if ((current[scope] ?? null) === text) return;
  if (text === null) {
    draftPreviewStore.setState(
      Object.fromEntries(Object.entries(current).filter(([key]) => key !== scope)),
      true,
    );
  } else {
    draftPreviewStore.setState({ ...current, [scope]: text }, true);
  }
}

/** Follows the drafts of `source` until the returned function is called, which empties the store. */
export function subscribeDraftPreviews(source: DraftSource): () => void {
  let stopped = false;
  // Scopes reported while the list loads: the list read earlier must not bring them back.
  const reported = new Set<string>();
  const unsubscribe = source.subscribeDrafts((scope, draft) => {
    reported.add(scope);
    applyDraft(scope, draft);
  });
  source.listDrafts().then(
    (drafts) => {
      if (stopped) return;
      for (const [scope, draft] of drafts) {
        if (!reported.has(scope)) applyDraft(scope, draft);
      }
    },
    () => undefined,
  );
  return () => {
    stopped = true;
    unsubscribe();
    draftPreviewStore.setState({}, true);
  };
}

export function useDraftPreview(conversationId: string): string | null {
  return useStore(draftPreviewStore, (previews) => previews[conversationId] ?? null);
}
