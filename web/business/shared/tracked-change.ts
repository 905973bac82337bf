// How the workspace sends a change of a business record: one pending change per record, the
// viewer checked at start, before sending and after the answer, in-flight fetches of the caches
// the answer patches cancelled before the request and before the patch, and only the latest
// settled outcome per record kept, visible again after its screen is left and entered.
import { useMutationState, type Mutation, type QueryClient } from '@tanstack/react-query';
import { useMemo } from 'react';
import { sessionStore } from '../../service/session-store';
import type { OperationFinisher } from './operation-focus';

export const SESSION_CLOSED_TEXT = 'Hisob sessiyasi yopildi';

export interface TrackedVariables<I> {
  readonly input: I;
  /** The record the change is about; one pending change per record. */
  readonly record: string;
  readonly viewerId: string;
  readonly finish: OperationFinisher;
}

export interface TrackedMember<I, O> {
  readonly mutationKey: readonly unknown[];
  readonly record: (input: I) => string;
  /** Shown when the signed-in viewer is no longer the one who started the change. */
  readonly refusal: string;
  /** The caches the answer will patch; their fetches are cancelled before sending and patching. */
  readonly patchedKeys: (input: I) => readonly (readonly unknown[])[];
  readonly request: (input: I) => Promise<O>;
  readonly patch: (client: QueryClient, input: I, output: O) => void;
  readonly afterPatch?: (client: QueryClient, input: I, output: O) => void;
}

/** A change refused before it reached the service; the message is the member's text. */
export class TrackedChangeRefused extends Error {}

export function currentViewerId(): string | null {
  return sessionStore.getState().viewer?.id ?? null;
}

type AnyMutation = Mutation<unknown, Error, TrackedVariables<unknown>>;

function mutationsOf(client: QueryClient, key: readonly unknown[]): AnyMutation[] {
  return client
    .getMutationCache()
    .findAll({ mutationKey: key, exact: true }) as unknown as AnyMutation[];
}

export function isTrackedPending(
  client: QueryClient,
  key: readonly unknown[],
  record: string,
): boolean {
  return mutationsOf(client, key).some(
    (mutation) =>
      mutation.state.status === 'pending' && mutation.state.variables?.record === record,
  );
}

async function cancelFetches(client: QueryClient, keys: readonly (readonly unknown[])[]) {
  await Promise.all(keys.map((queryKey) => client.cancelQueries({ queryKey, exact: true })));
}

/**
 * Sends the change unless one of the same record is pending; resolves to false when it was not
 * started. The outcome is read back through `useTrackedChanges`.
 */
export function startTrackedChange<I, O>(
  client: QueryClient,
  member: TrackedMember<I, O>,
  viewerId: string,
  input: I,
  finish: OperationFinisher = () => undefined,
): boolean {
  const record = member.record(input);
  if (currentViewerId() !== viewerId) return false;
  if (isTrackedPending(client, member.mutationKey, record)) return false;
  const sameViewer = () => currentViewerId() === viewerId;
  const mutation = client.getMutationCache().build<O, Error, TrackedVariables<I>, unknown>(client, {
    mutationKey: member.mutationKey,
    gcTime: Infinity,
    retry: false,
    mutationFn: async (variables) => {
      await cancelFetches(client, member.patchedKeys(variables.input));
      if (!sameViewer()) throw new TrackedChangeRefused(member.refusal);
      return member.request(variables.input);
    },
    onSuccess: async (output, variables) => {
      if (!sameViewer()) return;
      await cancelFetches(client, member.patchedKeys(variables.input));
      if (!sameViewer()) return;
      member.patch(client, variables.input, output);
      member.afterPatch?.(client, variables.input, output);
    },
    onSettled: (_data, _error, variables) => {
      if (sameViewer()) variables.finish();
      for (const other of mutationsOf(client, member.mutationKey)) {
        if (other === (mutation as unknown as AnyMutation)) continue;
        if (other.state.status === 'pending') continue;
        if (other.state.variables?.record !== variables.record) continue;
        client.getMutationCache().remove(other);
      }
    },
  });
  mutation.execute({ input, record, viewerId, finish }).catch(() => undefined);
  return true;
}

export interface TrackedOutcome<I, O> {
  readonly input: I;
  readonly record: string;
  readonly status: 'idle' | 'pending' | 'success' | 'error';
  readonly data: O | undefined;
  readonly error: Error | null;
  readonly submittedAt: number;
}

/** The latest change of every record under the key, as it stands now. */
export function useTrackedChanges<I, O>(
  key: readonly unknown[],
): ReadonlyMap<string, TrackedOutcome<I, O>> {
  const outcomes = useMutationState({
    filters: { mutationKey: key, exact: true },
    select: (mutation): TrackedOutcome<I, O> | null => {
      const variables = mutation.state.variables as TrackedVariables<I> | undefined;
      if (variables === undefined) return null;
      return {
        input: variables.input,
        record: variables.record,
        status: mutation.state.status,
        data: mutation.state.data as O | undefined,
        error: mutation.state.error,
        submittedAt: mutation.state.submittedAt,
      };
    },
  });
  return useMemo(() => {
    const latest = new Map<string, TrackedOutcome<I, O>>();
    for (const outcome of outcomes) {
      if (outcome === null) continue;
      const known = latest.get(outcome.record);
      if (known === undefined || known.submittedAt <= outcome.submittedAt)
        latest.set(outcome.record, outcome);
    }
    return latest;
  }, [outcomes]);
}
