// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  formBytes,
  REQUEST_TIME_LIMIT_MS,
  TimeLimitExceeded,
  uploadTimeLimitMs,
  withTimeLimit,
} from './time-limit';

const MIB = 1024 * 1024;

describe('uploadTimeLimitMs', () => {
  it.each([
    [0, 30_000],
    [1, 34_000],
    [MIB, 34_000],
    [MIB + 1, 38_000],
    [100 * MIB, 430_000],
  ])('gives an upload of %i bytes %i ms', (bytes, limit) => {
    expect(uploadTimeLimitMs(bytes)).toBe(limit);
  });

  it('counts the files and the text fields of a form', () => {
    const form = new FormData();
    form.append('file', new Blob([new Uint8Array(2 * MIB)]), 'a.bin');
    form.append('width', '640');
    expect(formBytes(form)).toBe(2 * MIB + 3);
  });
});

describe('withTimeLimit', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('rejects at the limit even when the work pays no heed to its signal', async () => {
    let seen: AbortSignal | undefined;
    const outcome = withTimeLimit(1000, undefined, (signal) => {
      seen = signal;
      return new Promise<never>(() => undefined);
    }).catch((failure: unknown) => failure);
    await vi.advanceTimersByTimeAsync(999);
    expect(seen?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toBeInstanceOf(TimeLimitExceeded);
    expect(seen?.aborted).toBe(true);
  });

  it("passes the caller's abort on and leaves no timer once the work has ended", async () => {
    const caller = new AbortController();
    const outcome = withTimeLimit(
      REQUEST_TIME_LIMIT_MS,
      caller.signal,
      (signal) =>
        new Promise((_, reject) => {
          signal.addEventListener('abort', () => {
            reject(new Error('stopped'));
          });
        }),
    );
    caller.abort();
    await expect(outcome).rejects.toThrow('stopped');
    expect(vi.getTimerCount()).toBe(0);
    await expect(withTimeLimit(1000, undefined, () => Promise.resolve(7))).resolves.toBe(7);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("ends the wait at the caller's abort though the work pays no heed, leaving no timer", async () => {
    const caller = new AbortController();
    const outcome = withTimeLimit(1000, caller.signal, () => new Promise<never>(() => undefined));
    caller.abort(new Error('left'));
    expect(vi.getTimerCount()).toBe(0);
    await expect(outcome).rejects.toThrow('left');
  });

  it('hands an already aborted signal to the work', async () => {
    const caller = new AbortController();
    caller.abort();
    await expect(
      withTimeLimit(1000, caller.signal, (signal) => Promise.resolve(signal.aborted)),
    ).resolves.toBe(true);
  });
});
