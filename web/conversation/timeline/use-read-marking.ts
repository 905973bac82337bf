// Reports how far the viewer has read: the last visible message's sequence, sent after a quiet
// moment while the timeline is active, the window focused and the document visible.
import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef } from 'react';
import { applyReadStateToCaches } from '../../service/cache-sync';
import { markConversationRead } from '../../service/endpoints';
import { queryKeys } from '../../service/query-keys';
import {
  isNewerSeq,
  READ_MARK_ATTEMPTS,
  READ_MARK_DEBOUNCE_MS,
  READ_MARK_RETRY_BASE_MS,
} from './timeline-model';

function pageIsAttended(): boolean {
  return document.visibilityState === 'visible' && document.hasFocus();
}

function wait(ms: number): Promise<void> {
  return new Promise((resolve) => {
    window.setTimeout(resolve, ms);
  });
}

/** Returns `note(seq)`, called with the last visible message's sequence. */
export function useReadMarking(conversationId: string, active: boolean): (seq: string) => void {
  const client = useQueryClient();
  const pending = useRef<string | null>(null);
  const sent = useRef<string | null>(null);
  const timer = useRef<number | null>(null);
  const activeRef = useRef(active);
  const mounted = useRef(true);
  // One mark at a time: a newer one waits for the current one's attempts to end, so an older
  // mark's retry never lands after a newer mark.
  const inFlight = useRef(false);
  const sendRef = useRef<() => Promise<void>>(() => Promise.resolve());

  const cancel = useCallback(() => {
    if (timer.current !== null) window.clearTimeout(timer.current);
    timer.current = null;
  }, []);

  const attempts = useCallback(
    async (seq: string) => {
      for (let attempt = 0; attempt < READ_MARK_ATTEMPTS; attempt += 1) {
        try {
          const state = await markConversationRead(conversationId, seq);
          // Written even after the timeline went away: the list's badge and the totals must
          // follow a mark the service has taken.
          applyReadStateToCaches(conversationId, state, client);
          for (const queryKey of [
            queryKeys.conversations.all,
            queryKeys.conversation.detail(conversationId),
            queryKeys.activity.all,
          ]) {
            void client.invalidateQueries({ queryKey, exact: queryKey.length > 1 });
          }
          return;
        } catch {
          if (attempt + 1 < READ_MARK_ATTEMPTS) await wait(READ_MARK_RETRY_BASE_MS * 2 ** attempt);
          if (!mounted.current) return;
        }
      }
      // Forgotten, so the next noting sends it again.
      if (sent.current === seq) sent.current = null;
    },
    [client, conversationId],
  );

  const send = useCallback(async () => {
    timer.current = null;
    if (inFlight.current || !activeRef.current || !pageIsAttended()) return;
    const seq = pending.current;
    if (seq === null || !isNewerSeq(seq, sent.current)) return;
    sent.current = seq;
    inFlight.current = true;
    try {
      await attempts(seq);
    } finally {
      inFlight.current = false;
    }
    // What was noted meanwhile goes after a quiet moment of its own.
    const next = pending.current;
    if (!mounted.current || next === null || !isNewerSeq(next, sent.current)) return;
    cancel();
    timer.current = window.setTimeout(() => void sendRef.current(), READ_MARK_DEBOUNCE_MS);
  }, [attempts, cancel]);
  useEffect(() => {
    sendRef.current = send;
  }, [send]);

  const note = useCallback(
    (seq: string) => {
      const current = pending.current;
      if (current !== null && seq !== current && !isNewerSeq(seq, current)) return;
      const unchanged = seq === current && timer.current !== null;
      pending.current = seq;
      if (unchanged || !isNewerSeq(seq, sent.current)) return;
      if (!activeRef.current || !pageIsAttended()) return;
      cancel();
      timer.current = window.setTimeout(() => void send(), READ_MARK_DEBOUNCE_MS);
    },
    [cancel, send],
  );

  useEffect(() => {
    activeRef.current = active;
    if (!active) cancel();
    else if (pending.current !== null) note(pending.current);
  }, [active, cancel, note]);

  useEffect(() => {
    mounted.current = true;
    const renote = () => {
      if (pending.current !== null) note(pending.current);
    };
    window.addEventListener('focus', renote);
    document.addEventListener('visibilitychange', renote);
    return () => {
      mounted.current = false;
      window.removeEventListener('focus', renote);
      document.removeEventListener('visibilitychange', renote);
      cancel();
      pending.current = null;
      sent.current = null;
    };
  }, [cancel, note]);

  return note;
}
