// The composer session of a mounted view, wired to the account's store, the service and this
// window's query cache. The outbox of a scope is shared by its composers and outlives them, until
// the account signs out.
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useEffect, useLayoutEffect, useState } from 'react';
import { toast } from 'sonner';
import { normalizeMessageBody } from '../../conversation';
import { getMessageThread, listMessages, sendMessage, sendTyping } from '../../service/endpoints';
import { randomUuid } from '../../service/installation';
import { accountEpoch } from '../../service/query-client';
import { queryKeys } from '../../service/query-keys';
import type { OutboxItem } from '../drafts/composer-records';
import { composerStoreFor } from '../drafts/composer-store';
import {
  ComposerSession,
  type ComposerPorts,
  type ComposerScope,
} from '../session/composer-session';
import { FocusArea } from './focus-area';
import { registerDraftFlush } from '../session/draft-flush';
import { ScopeOutbox } from '../session/scope-outbox';

const outboxes = new Map<string, ScopeOutbox>();
let outboxesEpoch = accountEpoch();

function refreshAfterSend(client: QueryClient, item: OutboxItem): void {
  void client.invalidateQueries({ queryKey: queryKeys.messages.of(item.conversationId) });
  if (item.threadRootId) {
    void client.invalidateQueries({ queryKey: queryKeys.thread.of(item.threadRootId) });
  }
  void client.invalidateQueries({ queryKey: queryKeys.conversations.all });
}

function scopeOutboxFor(accountId: string, scope: string, client: QueryClient): ScopeOutbox {
  if (outboxesEpoch !== accountEpoch()) {
    outboxes.clear();
    outboxesEpoch = accountEpoch();
  }
  const key = JSON.stringify([accountId, scope]);
  let outbox = outboxes.get(key);
  if (outbox === undefined) {
    outbox = new ScopeOutbox(scope, {
      store: composerStoreFor(accountId),
      sendMessage,
      listMessages: (conversationId, beforeSeq) => listMessages(conversationId, beforeSeq),
      getMessageThread: (rootId, afterSeq) => getMessageThread(rootId, afterSeq),
      refreshAfterSend: (item) => {
        refreshAfterSend(client, item);
      },
    });
    outboxes.set(key, outbox);
  }
  return outbox;
}

export interface ComposerSessionInput extends ComposerScope {
  readonly accountId: string;
  readonly replyToId: string | null;
  readonly onCancelReply: (() => void) | undefined;
}

/**
 * The session of one mounted composer (its scope and account never change: the view is keyed),
 * and the composer box, inside which focus is the composer's.
 */
export function useComposerSession(input: ComposerSessionInput): {
  readonly session: ComposerSession;
  readonly box: FocusArea;
  /** The composer box's callback ref. */
  readonly attachBox: (element: HTMLElement | null) => void;
} {
  const client = useQueryClient();
  const { accountId, conversationId, threadRootId, scope, replyToId, onCancelReply } = input;
  const [box] = useState(() => new FocusArea());
  const [session] = useState(() => {
    const ports: ComposerPorts = {
      store: composerStoreFor(accountId),
      outbox: scopeOutboxFor(accountId, scope, client),
      normalize: normalizeMessageBody,
      sendTyping,
      newNonce: randomUuid,
      now: () => Date.now(),
      focusInside: () => box.hasFocus(),
      warn: (text) => {
        toast.error(text);
      },
    };
    return new ComposerSession(ports, { conversationId, threadRootId, scope }, replyToId);
  });

  useEffect(() => {
    session.attach();
    const unregister = registerDraftFlush(() => session.flushDraft());
    return () => {
      unregister();
      session.detach();
    };
  }, [session]);

  useEffect(() => {
    session.setGivenReply(replyToId);
  }, [session, replyToId]);

  useLayoutEffect(() => {
    session.setReplyDropHandler(onCancelReply);
  });

  return { session, box, attachBox: box.attach };
}
