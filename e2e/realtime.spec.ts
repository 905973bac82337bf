// The window's real-time connection and compatibility heartbeat in a plain browser page against
// the stand-in's Socket.IO server: events reach the bus's subscribers, a lost connection comes
// back within the reconnection backoff, an access token that expired meanwhile is refreshed once
// and the socket returns, and a "required" verdict of the heartbeat replaces the running
// interface with the required-update screen.
import type { Browser, JSHandle, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { ReceivedEvent, RealtimeOnPage } from './pages/realtime';
import { standInFromEnvironment } from './stand-in/control';
import { launchBrowser } from './support/browser';
import { serveTestPages, type TestPages } from './support/pages';

const standIn = standInFromEnvironment();

/** The first reconnection waits 500 ms, give or take 40%. */
const FIRST_RECONNECT_MIN_MS = 300;
const FIRST_RECONNECT_MAX_MS = 700;
/** Room for the drop to reach the page and for the handshake itself on a loaded two-core machine. */
const HANDSHAKE_ALLOWANCE_MS = 2_000;
/** How long a test waits for what the page or the stand-in is about to do. */
const WAIT = { timeout: 30_000 };
/** How long a session that ended is watched for a refresh loop, on the page's own clock. */
const QUIET_MS = 3_000;

let pages: TestPages;
let browser: Browser;
let page: Page;
let realtime: JSHandle<RealtimeOnPage>;

const PAGE_LOAD = { timeout: 120_000 };

beforeAll(async () => {
  pages = await serveTestPages(standIn.url);
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser.close();
  await pages.close();
});

beforeEach(async () => {
  await standIn.reset();
  page = await browser.newPage();
  // The page loads the client's modules from the test server: slow while other files run beside.
  await page.goto(`${pages.url}/realtime.html`, PAGE_LOAD);
  realtime = (await page.waitForFunction(
    () => window.tavloRealtime,
    null,
    PAGE_LOAD,
  )) as JSHandle<RealtimeOnPage>;
});

afterEach(async () => {
  await page.close();
});

async function signIn(): Promise<void> {
  const { tokens } = await standIn.createSession();
  await realtime.evaluate((page, stored) => page.signIn(stored), tokens);
  await waitForConnections(1);
}

function received(event?: string): Promise<ReceivedEvent[]> {
  return realtime.evaluate(
    (page, name) => page.received.filter((entry) => name === null || entry.event === name),
    event ?? null,
  );
}

/** Waits until the page has seen `count` connections in all, and returns them. */
async function waitForConnections(count: number): Promise<ReceivedEvent[]> {
  await page.waitForFunction(
    (wanted) =>
      (window.tavloRealtime?.received.filter((entry) => entry.event === 'realtime.connected')
        .length ?? 0) >= wanted,
    count,
    WAIT,
  );
  return received('realtime.connected');
}

async function waitForEvent(event: string): Promise<ReceivedEvent> {
  await page.waitForFunction(
    (name) => window.tavloRealtime?.received.some((entry) => entry.event === name) ?? false,
    event,
    WAIT,
  );
  const [found] = await received(event);
  if (!found) throw new Error(`${event} did not arrive`);
  return found;
}

function connectionIdOf(entry: ReceivedEvent | undefined): string {
  const { connectionId } = (entry?.payload ?? {}) as { connectionId?: string };
  return connectionId ?? '';
}

describe('real-time connection', () => {
  it('connects with the stored token and hands the service events to every subscriber', async () => {
    await signIn();
    const [connected] = await received('realtime.connected');
    // The previous test's page may still be closing its socket on the service's side.
    await expect
      .poll(async () => (await standIn.sockets()).map((socket) => socket.id), WAIT)
      .toEqual([connectionIdOf(connected)]);

    const payload = {
      conversationId: 'c1',
      userId: 'u2',
      displayName: 'Dilnoza',
      expiresInMs: 4000,
    };
    await standIn.emit('typing', payload);
    await standIn.emit('stand-in.unknown', { any: 'thing' });

    // A subscriber that throws is subscribed before the recording one.
    expect((await waitForEvent('typing')).payload).toEqual(payload);
    expect((await waitForEvent('stand-in.unknown')).payload).toEqual({ any: 'thing' });
  });

  it('sends "call.ring_ack" to the service over the socket', async () => {
    await signIn();
    await realtime.evaluate((page) => {
      page.ringAck('call-1');
    });
    await expect
      .poll(() => standIn.clientEvents(), WAIT)
      .toEqual([
        expect.objectContaining({ event: 'call.ring_ack', payload: { callId: 'call-1' } }),
      ]);
  });

  it('reconnects a dropped connection within the backoff, with a new connection id', async () => {
    await signIn();
    const [first] = await received('realtime.connected');

    // Both ends measured on the page's monotonic clock, this one before the drop.
    const droppedAt = await page.evaluate(() => performance.now());
    await standIn.dropSockets();
    const connections = await waitForConnections(2);
    const second = connections[1];

    const waited = (second?.at ?? Infinity) - droppedAt;
    expect(waited).toBeGreaterThanOrEqual(FIRST_RECONNECT_MIN_MS);
    expect(waited).toBeLessThan(FIRST_RECONNECT_MAX_MS + HANDSHAKE_ALLOWANCE_MS);
    expect(connectionIdOf(second)).not.toBe(connectionIdOf(first));
    expect(await realtime.evaluate((page) => page.connected())).toBe(true);

    await standIn.emit('notification.new', { id: 'n1' });
    expect((await waitForEvent('notification.new')).payload).toEqual({ id: 'n1' });
  });

  it('reconnects a connection the service closed within the backoff, with no focus', async () => {
    await signIn();
    const droppedAt = await page.evaluate(() => performance.now());
    await standIn.closeSockets();
    const [, second] = await waitForConnections(2);

    const waited = (second?.at ?? Infinity) - droppedAt;
    expect(waited).toBeGreaterThanOrEqual(FIRST_RECONNECT_MIN_MS);
    expect(waited).toBeLessThan(FIRST_RECONNECT_MAX_MS + HANDSHAKE_ALLOWANCE_MS);
    await standIn.emit('notification.new', { id: 'n2' });
    expect((await waitForEvent('notification.new')).payload).toEqual({ id: 'n2' });
  });

  it('refreshes an access token that expired meanwhile once, and comes back', async () => {
    await signIn();
    await standIn.clearRequests();
    await standIn.expireTokens('access');

    await standIn.dropSockets();
    await waitForConnections(2);

    const refreshes = await standIn.requests('/identity/refresh');
    expect(refreshes.map((request) => request.status)).toEqual([200]);
    expect(await standIn.sockets()).toHaveLength(1);
    await standIn.emit('member.change', { conversationId: 'c1' });
    expect((await waitForEvent('member.change')).payload).toEqual({ conversationId: 'c1' });
  });

  it('stays down without a refresh loop when the whole session has ended', async () => {
    await signIn();
    await standIn.clearRequests();
    await standIn.expireTokens('all');

    await standIn.dropSockets();
    // The one refresh is refused; then nothing more may follow for a while.
    await standIn.waitForRequests('/identity/refresh', (request) => request.status !== null);
    await page.evaluate(
      (quiet) =>
        new Promise((done) => {
          setTimeout(done, quiet);
        }),
      QUIET_MS,
    );

    const refreshes = await standIn.requests('/identity/refresh');
    expect(refreshes).toHaveLength(1);
    expect(await standIn.sockets()).toEqual([]);
    expect(await received('realtime.connected')).toHaveLength(1);
  });
});

describe('compatibility heartbeat', () => {
  it('replaces the running interface with the required-update screen on "required"', async () => {
    await signIn();
    const heading = page.getByRole('heading', { name: 'Tavloni yangilash kerak' });
    expect(await heading.count()).toBe(0);

    await standIn.setCompatibility({
      compatible: false,
      updateMode: 'required',
      minimumVersion: '0.4.0',
      downloadUrl: 'https://storage.tavlo.uz/desktop-releases/stable/Tavlo-setup.exe',
    });
    await realtime.evaluate((page) => {
      page.returnToPage();
    });

    await heading.waitFor(WAIT);
    await expect
      .poll(() => page.getByRole('main').textContent(), WAIT)
      .toContain("Xavfsiz davom etish uchun kamida 0.4.0 versiyasini o'rnating.");
    expect(await page.getByRole('button', { name: "O'rnatuvchini yuklab olish" }).count()).toBe(1);
    // The desktop application's services ended with it: the socket is gone.
    await expect.poll(() => standIn.sockets(), WAIT).toEqual([]);
    const beats = await standIn.requests('/desktop/heartbeat');
    expect(beats).toHaveLength(1);
  });
});
