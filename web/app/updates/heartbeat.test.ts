import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  type FakeService,
} from '../../service/fake-service.test-support';
import { sessionStore } from '../../service/session-store';
import { BootstrapSchema, DeviceContextSchema } from '../../service/types';
import { bootstrapJson } from '../../service/types/fixtures.test-support';
import { HEARTBEAT_INTERVAL_MS, startCompatibilityHeartbeat } from './heartbeat';

const required = {
  compatible: false,
  minimumVersion: '0.4.0',
  latestVersion: '0.4.2',
  updateMode: 'required',
  downloadUrl: 'https://storage.tavlo.uz/desktop-releases/stable/Tavlo.exe',
};

let service: FakeService;
let stop: () => void = () => undefined;

function setVisibility(state: DocumentVisibilityState): void {
  Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}

function beats(): number {
  return service.requests.filter((request) => request.path === '/desktop/heartbeat').length;
}

beforeEach(() => {
  vi.useFakeTimers();
  service = installFakeService(() =>
    envelope({ serverTime: '2024-02-29T10:00:00Z', compatibility: required }),
  );
  sessionStore.getState().setSignedIn(BootstrapSchema.parse(bootstrapJson()));
});

afterEach(() => {
  stop();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  sessionStore.getState().setSignedOut();
});

describe('compatibility heartbeat', () => {
  it('beats every 15 minutes and when the page becomes visible, never at start', async () => {
    stop = startCompatibilityHeartbeat();
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS - 1);
    expect(beats()).toBe(0);

    await vi.advanceTimersByTimeAsync(1);
    expect(beats()).toBe(1);

    setVisibility('hidden');
    setVisibility('visible');
    await vi.advanceTimersByTimeAsync(0);
    expect(beats()).toBe(2);
    expect(DeviceContextSchema.safeParse(service.bodyOf(service.requests[0])).success).toBe(true);
  });

  it('hands the verdict to the session store', async () => {
    stop = startCompatibilityHeartbeat();
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS);
    expect(sessionStore.getState().bootstrap?.compatibility).toEqual(required);
  });

  it('ignores a failed beat and keeps the last verdict', async () => {
    service.answer(() => 'network-down');
    stop = startCompatibilityHeartbeat();
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS);
    expect(beats()).toBe(1);
    expect(sessionStore.getState().bootstrap?.compatibility.updateMode).toBe('none');
  });

  it('drops an answer that arrives after it stopped, and beats no more', async () => {
    let answer: () => void = () => undefined;
    service.answer(async () => {
      await new Promise<void>((resolve) => {
        answer = resolve;
      });
      return envelope({ serverTime: '2024-02-29T10:00:00Z', compatibility: required });
    });
    stop = startCompatibilityHeartbeat();
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS);
    stop();
    answer();
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS * 2);

    expect(beats()).toBe(1);
    expect(sessionStore.getState().bootstrap?.compatibility.updateMode).toBe('none');
  });
});
