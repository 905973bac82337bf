// The member changes of one conversation (add, role, remove), tracked per user. Their states
// live in the mutation cache under one key and are never dropped while the client runs, so the
// dialog can be closed and opened again and still show what is pending or failed.
import {
  useMutationState,
  useQueryClient,
  type Mutation,
  type QueryClient,
} from '@tanstack/react-query';
import { useCallback, useMemo, useRef } from 'react';
import {
  addConversationMembers,
  removeConversationMember,
  setConversationMemberRole,
} from '../../service/endpoints';
import { queryKeys } from '../../service/query-keys';
import { sessionStore, useSessionStore } from '../../service/session-store';
import type { Member, MemberRole, UserSummary } from '../../service/types';
import type { MemberPages } from './members-query';

export const SESSION_CLOSED_TEXT = 'Hisob sessiyasi yopildi';
export const ADD_SKIPPED_TEXT = "Bu foydalanuvchini suhbatga qo'shib bo'lmadi.";

export type MemberChangeInput =
  | { readonly kind: 'add'; readonly user: UserSummary }
  | { readonly kind: 'role'; readonly user: UserSummary; readonly role: MemberRole }
  | { readonly kind: 'remove'; readonly user: UserSummary };

export type MemberChange = MemberChangeInput & { readonly viewerId: string | null };

export type MemberChangeStatus = 'pending' | 'success' | 'error';

export interface TrackedChange {
  readonly change: MemberChange;
  readonly status: MemberChangeStatus;
  readonly error: Error | null;
  readonly startedAt: number;
}

export interface MemberChanges {
  readonly latest: ReadonlyMap<string, TrackedChange>;
  readonly pending: readonly TrackedChange[];
  readonly failed: readonly TrackedChange[];
  readonly run: (change: MemberChangeInput, onSuccess?: () => void) => void;
}

export function memberChangesKey(conversationId: string, viewerId: string | null) {
  return ['conversation-members', conversationId, viewerId] as const;
}

function currentViewerId(): string | null {
  return sessionStore.getState().viewer?.id ?? null;
}

function isMemberChange(value: unknown): value is MemberChange {
  return typeof value === 'object' && value !== null && 'kind' in value && 'user' in value;
}

function tracked(mutation: Mutation): TrackedChange | null {
  const { variables, status, error, submittedAt } = mutation.state;
  if (!isMemberChange(variables) || status === 'idle') return null;
  return { change: variables, status, error, startedAt: submittedAt };
}

async function send(conversationId: string, change: MemberChange): Promise<Member | null> {
  switch (change.kind) {
    case 'add': {
      const result = await addConversationMembers(conversationId, [change.user.id]);
      // A skipped user was not added: that is a failed change, not a finished one.
      if (!result.added.includes(change.user.id)) throw new Error(ADD_SKIPPED_TEXT);
      return null;
    }
    case 'role':
      return setConversationMemberRole(conversationId, change.user.id, change.role);
    case 'remove':
      await removeConversationMember(conversationId, change.user.id);
      return null;
  }
}

function updateMemberPages(
  client: QueryClient,
  conversationId: string,
  change: MemberChange,
  answer: Member | null,
): void {
  if (change.kind === 'add') return;
  client.setQueryData<MemberPages>(queryKeys.conversation.members(conversationId), (data) => {
    if (data === undefined) return data;
    const pages = data.pages.map((page) => ({
      ...page,
      items:
        change.kind === 'remove'
          ? page.items.filter((member) => member.user.id !== change.user.id)
          : page.items.map((member) =>
              member.user.id === change.user.id && answer !== null ? answer : member,
            ),
    }));
    return { ...data, pages };
  });
}

/** The status of the user's most recent change, read from the mutation cache now. */
function latestChangeOf(
  client: QueryClient,
  mutationKey: readonly unknown[],
  userId: string,
): MemberChangeStatus | null {
  let newest: TrackedChange | null = null;
  for (const mutation of client.getMutationCache().findAll({ mutationKey, exact: true })) {
    const state = tracked(mutation);
    if (state === null || state.change.user.id !== userId) continue;
    if (newest === null || newest.startedAt <= state.startedAt) newest = state;
  }
  return newest?.status ?? null;
}

export function useMemberChanges(conversationId: string): MemberChanges {
  const client = useQueryClient();
  const viewerId = useSessionStore((state) => state.viewer?.id ?? null);
  const mutationKey = useMemo(
    () => memberChangesKey(conversationId, viewerId),
    [conversationId, viewerId],
  );
  const starting = useRef(new Set<string>());
  const states = useMutationState({
    filters: { mutationKey, exact: true },
    select: (mutation) => tracked(mutation),
  });

  const latest = useMemo(() => {
    const byUser = new Map<string, TrackedChange>();
    for (const state of states) {
      if (state === null) continue;
      const previous = byUser.get(state.change.user.id);
      if (previous === undefined || previous.startedAt <= state.startedAt) {
        byUser.set(state.change.user.id, state);
      }
    }
    return byUser;
  }, [states]);

  const run = useCallback(
    (input: MemberChangeInput, onSuccess?: () => void) => {
      const userId = input.user.id;
      if (
        starting.current.has(userId) ||
        latestChangeOf(client, mutationKey, userId) === 'pending'
      ) {
        return;
      }
      starting.current.add(userId);
      const membersKey = queryKeys.conversation.members(conversationId);
      const change: MemberChange = { ...input, viewerId };
      const mutation = client.getMutationCache().build(client, {
        mutationKey,
        gcTime: Infinity,
        mutationFn: async (variables: MemberChange) => {
          await client.cancelQueries({ queryKey: membersKey });
          if (currentViewerId() !== variables.viewerId) throw new Error(SESSION_CLOSED_TEXT);
          return send(conversationId, variables);
        },
      });
      void mutation
        .execute(change)
        .then(async (answer) => {
          if (currentViewerId() !== change.viewerId) return;
          await client.cancelQueries({ queryKey: membersKey });
          if (currentViewerId() !== change.viewerId) return;
          updateMemberPages(client, conversationId, change, answer);
          void client.invalidateQueries({
            queryKey: queryKeys.conversation.detail(conversationId),
          });
          void client.invalidateQueries({ queryKey: queryKeys.conversations.all });
          onSuccess?.();
        })
        .catch(() => {
          // The failure is in the mutation's state, shown by the dialog.
        })
        .finally(() => {
          starting.current.delete(userId);
        });
    },
    [client, conversationId, mutationKey, viewerId],
  );

  const pending = useMemo(
    () => [...latest.values()].filter((state) => state.status === 'pending'),
    [latest],
  );
  const failed = useMemo(
    () => [...latest.values()].filter((state) => state.status === 'error'),
    [latest],
  );
  return { latest, pending, failed, run };
}
