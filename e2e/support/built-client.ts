// The built client (dist/) talks to the service's default address, http://localhost:8090. The
// suites run their stand-in on a free port instead: a browser launched beside the file's
// stand-in resolves that address to it by itself (launchBrowser); any other stand-in is reached
// through this browser context, which sends that address's HTTP traffic there. The page sees no
// difference. The page's sockets to that address are refused outright and the real-time client
// falls back to HTTP long-polling, whatever else listens on the port.
import type { Browser, BrowserContext, BrowserContextOptions } from 'playwright-core';
import type { StandInControl } from '../stand-in/control';
import { DEFAULT_SERVICE_ORIGIN, serviceStandInOf } from './browser';
import { installFakeShell } from './fake-shell';

function redirect(url: string, standInUrl: string): string {
  const target = new URL(standInUrl);
  const rewritten = new URL(url);
  rewritten.host = target.host;
  return rewritten.toString();
}

// Runs in the page. Port 9 is one browsers never connect to, so the socket fails as a refused
// connection would.
function refuseServiceSockets(serviceOrigin: string): void {
  const serviceHost = new URL(serviceOrigin).host;
  const NativeWebSocket = window.WebSocket;
  window.WebSocket = class extends NativeWebSocket {
    constructor(url: string | URL, protocols?: string | string[]) {
      const target = new URL(url, location.href);
      if (target.host === serviceHost) target.port = '9';
      super(target, protocols);
    }
  };
}

export async function builtClientContext(
  browser: Browser,
  standInUrl: string,
  options: BrowserContextOptions = {},
): Promise<BrowserContext> {
  const context = await browser.newContext(options);
  await context.addInitScript(refuseServiceSockets, DEFAULT_SERVICE_ORIGIN);
  if (serviceStandInOf(browser) === new URL(standInUrl).origin) return context;
  await context.route(`${DEFAULT_SERVICE_ORIGIN}/**`, async (route) => {
    try {
      // The real-time client long-polls through here: a poll is held open as long as the
      // server keeps it waiting, so no time limit applies.
      const url = redirect(route.request().url(), standInUrl);
      await route.fulfill({ response: await route.fetch({ url, timeout: 0 }) });
    } catch {
      // The stand-in dropped the connection (the page then sees a network failure), or the
      // page or the context closed while the request was held and nobody waits for it.
      await route.abort('connectionfailed').catch(() => undefined);
    }
  });
  return context;
}

/**
 * A fresh stand-in and a built-client context whose fake shell's vault holds a session the
 * stand-in accepts, so the page starts signed in.
 */
export async function signedInBuiltClientContext(
  browser: Browser,
  standIn: StandInControl,
): Promise<BrowserContext> {
  await standIn.reset();
  const context = await builtClientContext(browser, standIn.url);
  context.setDefaultTimeout(15_000);
  const { tokens } = await standIn.createSession();
  await installFakeShell(context, { storedSession: JSON.stringify(tokens) });
  return context;
}
