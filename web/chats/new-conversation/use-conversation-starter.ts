// The dialog's one request at a time: opening a direct chat, creating a group or channel, or
// opening a discovered one. A request belongs to the dialog's generation it started in; a newer
// generation (the dialog reopened, closed or changed tab) keeps only its list refresh.
import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { errorMessage } from '../../service/api-error';
import { queryKeys } from '../../service/query-keys';
import { sessionStore } from '../../service/session-store';
import type { Conversation } from '../../service/types';
import { workspaceStore } from '../../kit/workspace-store';

export type StarterKind = 'direct' | 'create' | 'discover';

export interface RunningRequest {
  readonly generation: number;
  readonly kind: StarterKind;
  /** The discovered item being opened. */
  readonly itemId: string | null;
}

interface FailedRequest {
  readonly generation: number;
  readonly viewerId: string | null;
  readonly starter: Element | null;
  readonly message: string;
}

export interface ConversationStarter {
  /** The request of the current generation that runs, or null. */
  readonly running: RunningRequest | null;
  /** The current generation's last failure. */
  readonly error: string | null;
  readonly start: (
    kind: StarterKind,
    request: () => Promise<Conversation>,
    itemId?: string | null,
  ) => void;
}

function viewerIdNow(): string | null {
  return sessionStore.getState().viewer?.id ?? null;
}

/**
 * `generation` is raised by the dialog on every opening, closing and change of tab; the requests
 * of an older one are left to finish on their own.
 */
export function useConversationStarter(
  generation: number,
  isOpen: () => boolean,
): ConversationStarter {
  const client = useQueryClient();
  const generationRef = useRef(generation);
  const runningGeneration = useRef<number | null>(null);
  const [running, setRunning] = useState<RunningRequest | null>(null);
  const [failed, setFailed] = useState<FailedRequest | null>(null);

  useLayoutEffect(() => {
    generationRef.current = generation;
  }, [generation]);

  const start = useCallback(
    (kind: StarterKind, request: () => Promise<Conversation>, itemId: string | null = null) => {
      const startedIn = generationRef.current;
      if (runningGeneration.current === startedIn) return;
      runningGeneration.current = startedIn;
      const viewerId = viewerIdNow();
      const starter = document.activeElement;
      setRunning({ generation: startedIn, kind, itemId });
      setFailed(null);
      const finish = () => {
        if (runningGeneration.current === startedIn) runningGeneration.current = null;
        setRunning((current) => (current?.generation === startedIn ? null : current));
      };
      request().then(
        (conversation) => {
          finish();
          // Another account's lists and selection are not this request's to touch.
          if (viewerIdNow() !== viewerId) return;
          void client.invalidateQueries({ queryKey: queryKeys.conversations.all });
          if (generationRef.current !== startedIn || !isOpen()) return;
          const workspace = workspaceStore.getState();
          workspace.selectConversation(conversation.id);
          workspace.setRail('messages');
          workspace.setNewConversationOpen(false);
        },
        (failure: unknown) => {
          finish();
          setFailed({
            generation: startedIn,
            viewerId,
            starter,
            message: errorMessage(failure),
          });
        },
      );
    },
    [client, isOpen],
  );

  // Focus goes back to the starter once the failure is drawn and the starter enabled again.
  useLayoutEffect(() => {
    if (failed === null) return undefined;
    const frame = window.requestAnimationFrame(() => {
      const { starter } = failed;
      if (generationRef.current !== failed.generation) return;
      if (viewerIdNow() !== failed.viewerId || !isOpen()) return;
      if (starter instanceof HTMLElement && starter.isConnected) starter.focus();
    });
    return () => {
      window.cancelAnimationFrame(frame);
    };
  }, [failed, isOpen]);

  return {
    running: running?.generation === generation ? running : null,
    error: failed?.generation === generation ? failed.message : null,
    start,
  };
}
