// @vitest-environment node
import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { signInAs } from '../../service/signed-in.test-support';
import { isTrackedPending, startTrackedChange, type TrackedMember } from './tracked-change';

interface Input {
  readonly id: string;
  readonly value: number;
}

let client: QueryClient;
let answers: ((value: number) => void)[];
let failures: ((error: Error) => void)[];
const request = vi.fn<(input: Input) => Promise<number>>(
  () =>
    new Promise<number>((resolve, reject) => {
      answers.push(resolve);
      failures.push(reject);
    }),
);

const member: TrackedMember<Input, number> = {
  mutationKey: ['test-change', 'b-1', 'u-1'],
  record: (input) => input.id,
  refusal: 'Hisob sessiyasi yopildi',
  patchedKeys: () => [['record']],
  request,
  patch: (cache, _input, output) => {
    cache.setQueryData(['record'], output);
  },
};

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function outcomes() {
  return client
    .getMutationCache()
    .findAll({ mutationKey: member.mutationKey, exact: true })
    .map((mutation) => mutation.state.status);
}

beforeEach(() => {
  client = new QueryClient();
  answers = [];
  failures = [];
  request.mockClear();
  signInAs('u-1');
});

afterEach(() => {
  client.clear();
});

describe('tracked change', () => {
  it("refuses another viewer's change with the member's text and sends nothing", async () => {
    startTrackedChange(client, member, 'u-1', { id: 'a', value: 1 });
    signInAs('u-2');
    await settle();
    expect(request).not.toHaveBeenCalled();
    const [mutation] = client.getMutationCache().getAll();
    expect(mutation?.state.error?.message).toBe('Hisob sessiyasi yopildi');
    expect(client.getQueryData(['record'])).toBeUndefined();
  });

  it('does not start for a viewer who is no longer signed in', () => {
    signInAs('u-2');
    expect(startTrackedChange(client, member, 'u-1', { id: 'a', value: 1 })).toBe(false);
  });

  it('allows one pending change per record, records side by side', async () => {
    expect(startTrackedChange(client, member, 'u-1', { id: 'a', value: 1 })).toBe(true);
    expect(startTrackedChange(client, member, 'u-1', { id: 'a', value: 2 })).toBe(false);
    expect(startTrackedChange(client, member, 'u-1', { id: 'b', value: 3 })).toBe(true);
    await settle();
    expect(isTrackedPending(client, member.mutationKey, 'a')).toBe(true);
    expect(request).toHaveBeenCalledTimes(2);
  });

  it('keeps only the latest settled outcome of a record', async () => {
    startTrackedChange(client, member, 'u-1', { id: 'a', value: 1 });
    await settle();
    failures[0]?.(new Error('Server xatosi'));
    await settle();
    startTrackedChange(client, member, 'u-1', { id: 'a', value: 1 });
    await settle();
    answers[1]?.(7);
    await settle();
    expect(outcomes()).toEqual(['success']);
    expect(client.getQueryData(['record'])).toBe(7);
  });

  it('patches nothing when the viewer changed before the answer', async () => {
    startTrackedChange(client, member, 'u-1', { id: 'a', value: 1 });
    await settle();
    signInAs('u-2');
    answers[0]?.(9);
    await settle();
    expect(client.getQueryData(['record'])).toBeUndefined();
  });
});
