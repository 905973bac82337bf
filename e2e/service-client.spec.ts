// The service client in a plain browser page against the stand-in: what goes over the wire for
// an authenticated request, a token refresh and a multipart upload with progress and cancel.
import type { Browser, JSHandle, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { SessionTokens } from '../web/service/types';
import { standInFromEnvironment } from './stand-in/control';
import type { ServiceOnPage } from './pages/service';
import { launchBrowser } from './support/browser';
import { serveTestPages, type TestPages } from './support/pages';

const standIn = standInFromEnvironment();
const DEVICE_CONTEXT_FIELDS = [
  'arch',
  'clientVersion',
  'installationId',
  'locale',
  'platform',
  'timezone',
];

// The first load has the test server prepare the page's modules: slow on a busy machine.
const LOAD = { timeout: 180_000 };

let pages: TestPages;
let browser: Browser;
let page: Page;
let service: JSHandle<ServiceOnPage>;

beforeAll(async () => {
  pages = await serveTestPages(standIn.url);
  browser = await launchBrowser();
  page = await browser.newPage();
  await page.goto(`${pages.url}/service.html`, LOAD);
  // The handle is taken once the page has put the client on the window.
  service = (await page.waitForFunction(
    () => window.tavloService,
    null,
    LOAD,
  )) as JSHandle<ServiceOnPage>;
});

afterAll(async () => {
  await browser.close();
  await pages.close();
});

beforeEach(async () => {
  await standIn.reset();
  await service.evaluate((client) => client.session.clearStoredSession());
});

async function signIn(): Promise<SessionTokens> {
  const { tokens } = await standIn.createSession();
  await service.evaluate((client, stored) => client.session.storeSession(stored), tokens);
  return tokens;
}

describe('service client against the stand-in', () => {
  it('pairs anonymously, then sends an authenticated request in the wire format', async () => {
    const ticket = await service.evaluate((client) => client.endpoints.createDesktopPairing());
    expect(ticket.qrCode.startsWith('tavlo://desktop-pair/')).toBe(true);
    expect(ticket.verificationCode).toMatch(/^\d{6}$/);
    await standIn.approvePairing(ticket.id);
    const poll = await service.evaluate(
      (client, { id, pollToken }) => client.endpoints.pollDesktopPairing(id, pollToken),
      ticket,
    );
    if (poll.status !== 'approved') throw new Error(`pairing is ${poll.status}`);
    await service.evaluate((client, tokens) => client.session.storeSession(tokens), poll.tokens);

    const bootstrap = await service.evaluate((client) => client.endpoints.getDesktopBootstrap());
    expect(bootstrap.viewer.id).toBe(poll.user.id);
    expect(bootstrap.runtime.realtimePath).toBe('/realtime');

    const [pairing, , bootstrapRequest] = await standIn.requests();
    expect(pairing).toMatchObject({
      method: 'POST',
      path: '/identity/desktop-pairing',
      headers: {
        authorization: null,
        accept: 'application/json',
        contentType: 'application/json',
        origin: pages.url,
      },
      status: 200,
    });
    const { deviceId, platform } = pairing?.body as { deviceId: string; platform: string };
    expect(deviceId).toMatch(new RegExp(`^desktop_${platform}_[0-9a-f-]{36}$`));
    expect(bootstrapRequest).toMatchObject({
      method: 'GET',
      path: '/desktop/bootstrap',
      headers: {
        authorization: `Bearer ${poll.tokens.accessToken}`,
        accept: 'application/json',
        contentType: null,
        origin: pages.url,
      },
      body: null,
      status: 200,
    });
    expect(Object.keys(bootstrapRequest?.query ?? {}).sort()).toEqual(DEVICE_CONTEXT_FIELDS);
  });

  it('refreshes an expired access token once and sends the request again', async () => {
    const first = await signIn();
    await standIn.expireTokens('access');

    const unread = await service.evaluate((client) => client.endpoints.getUnreadCounts());
    expect(unread).toEqual({ conversations: 2, messages: 2, mentions: 0, requests: 0 });

    const requests = await standIn.requests();
    expect(
      requests.map(({ method, path, status }) => `${method} ${path} ${String(status)}`),
    ).toEqual([
      'GET /chat/conversations/unread 401',
      'POST /identity/refresh 200',
      'GET /chat/conversations/unread 200',
    ]);
    const [expired, refresh, retried] = requests;
    expect(expired?.headers.authorization).toBe(`Bearer ${first.accessToken}`);
    expect(refresh).toMatchObject({
      headers: { authorization: null, contentType: 'application/json', accept: 'application/json' },
      body: { refreshToken: first.refreshToken },
    });
    const stored = await service.evaluate((client) => client.session.readStoredSession());
    expect(stored?.accessToken).not.toBe(first.accessToken);
    expect(retried?.headers.authorization).toBe(`Bearer ${stored?.accessToken ?? ''}`);
  });

  it('fails with the service 401 and forgets the session when the refresh is refused', async () => {
    await signIn();
    await standIn.expireTokens('all');
    const result = await service.evaluate((client) =>
      client.outcome(client.endpoints.getUnreadCounts()),
    );
    expect(result).toEqual({
      failure: {
        name: 'ApiError',
        message: 'Sessiya muddati tugadi',
        status: 401,
        code: 'SESSION_EXPIRED',
        sessionEnded: true,
      },
    });
    await expect(
      service.evaluate((client) => client.session.readStoredSession()),
    ).resolves.toBeNull();
  });

  it('uploads a file as multipart with progress up to its whole size', async () => {
    const tokens = await signIn();
    const size = 3 * 1024 * 1024;
    const result = await service.evaluate(async (client, bytes) => {
      const file = new File([new Uint8Array(bytes)], 'hisobot.pdf', { type: 'application/pdf' });
      const progress: [number, number][] = [];
      const asset = await client.endpoints.uploadMedia(file, {
        onProgress: (sent, total) => progress.push([sent, total]),
      });
      return { asset, progress };
    }, size);

    expect(result.asset).toMatchObject({
      kind: 'FILE',
      mimeType: 'application/pdf',
      byteSize: size,
    });
    const last = result.progress.at(-1);
    expect(last?.[0]).toBe(last?.[1]);
    expect(last?.[1]).toBeGreaterThanOrEqual(size);
    const sentSoFar = result.progress.map(([sent]) => sent);
    expect(sentSoFar).toEqual([...sentSoFar].sort((a, b) => a - b));

    const [upload] = await standIn.requests('/media/uploads');
    expect(upload).toMatchObject({
      method: 'POST',
      headers: { authorization: `Bearer ${tokens.accessToken}`, accept: 'application/json' },
      body: { file: { fileName: 'hisobot.pdf', type: 'application/pdf', size } },
      status: 200,
    });
    expect(upload?.headers.contentType).toMatch(/^multipart\/form-data; boundary=/);
  });

  it('cancels an upload in flight through its signal', async () => {
    await signIn();
    await standIn.script({ method: 'POST', path: '/media/uploads', delayMs: 20_000 });
    const result = await service.evaluate(async (client) => {
      const file = new File([new Uint8Array(2 * 1024 * 1024)], 'video.bin');
      const controller = new AbortController();
      let reported = 0;
      const upload = client.endpoints.uploadMedia(file, {
        signal: controller.signal,
        onProgress: () => {
          reported += 1;
          controller.abort();
        },
      });
      const settled = await client.outcome(upload);
      return { settled, reported };
    });
    expect(result.reported).toBeGreaterThan(0);
    expect(result.settled).toEqual({
      failure: {
        name: 'ApiError',
        message: 'Yuklash bekor qilindi',
        status: 0,
        code: 'UPLOAD_CANCELLED',
        sessionEnded: false,
      },
    });
  });
});
