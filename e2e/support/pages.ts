// Test-only pages (e2e/pages/*.html) served by a Vite dev server, so they import the client's
// own modules unbuilt; nothing here reaches dist/. The client inside is configured with the
// stand-in's address.
import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import {
  createServer,
  optimizeDeps,
  resolveConfig,
  type InlineConfig,
  type ViteDevServer,
} from 'vite';

const pagesRoot = fileURLToPath(new URL('../pages', import.meta.url));
const repoRoot = fileURLToPath(new URL('../..', import.meta.url));

export interface TestPages {
  /** The origin the pages are served from. */
  readonly url: string;
  close(): Promise<void>;
}

export interface TestPagesOptions {
  /** React and the client as the product runs them, without development checks: benchmarks. */
  readonly production?: boolean;
}

function testPagesConfig(standInUrl: string, options: TestPagesOptions): InlineConfig {
  return {
    configFile: false,
    root: pagesRoot,
    mode: options.production === true ? 'production' : 'development',
    // Dependencies are prepared per mode: React's production and development builds differ.
    cacheDir: fileURLToPath(
      new URL(
        `../../node_modules/.vite-e2e${options.production === true ? '-production' : ''}`,
        import.meta.url,
      ),
    ),
    envDir: false,
    logLevel: 'warn',
    // Pages that draw the client's screens take its stylesheet, which Tailwind compiles.
    plugins: [tailwindcss()],
    // The media room of end-to-end builds.
    resolve: {
      alias: { '@tavlo/call-room': `${repoRoot}/web/calls/media/scripted-room-in-browser.ts` },
    },
    define: {
      'import.meta.env.API_BASE_URL': JSON.stringify(`${standInUrl}/api/v1/development`),
      'import.meta.env.SOCKET_ORIGIN': JSON.stringify(standInUrl),
      // A dummy key: the pages' Maps script is the stand-in's fake.
      'import.meta.env.GOOGLE_MAPS_API_KEY': JSON.stringify('test-maps-key'),
    },
    server: {
      host: '127.0.0.1',
      port: 0,
      fs: { allow: [repoRoot] },
      hmr: false,
      watch: null,
    },
  };
}

/**
 * Prepares the pages' dependencies once, from every page's static imports, before several spec
 * files start servers at the same time: servers that each find a dependency missing rewrite the
 * shared cache under one another, and a page mid-load then fails.
 */
export async function prepareTestPages(options: TestPagesOptions = {}): Promise<void> {
  const config = await resolveConfig(testPagesConfig('http://127.0.0.1:9', options), 'serve');
  // Deprecated for servers, which prepare as they go; here no server runs yet.
  // eslint-disable-next-line @typescript-eslint/no-deprecated
  await optimizeDeps(config);
}

export async function serveTestPages(
  standInUrl: string,
  options: TestPagesOptions = {},
): Promise<TestPages> {
  // Vite picks React's build and the JSX transform from the process's NODE_ENV, and sets it to
  // "development" itself when unset; a benchmark's process serves nothing else.
  if (options.production === true) {
    process.env.NODE_ENV = 'production';
    // A benchmark must not measure a page that reloads for a dependency found late.
    await prepareTestPages(options);
  }
  const server: ViteDevServer = await createServer(testPagesConfig(standInUrl, options));
  await server.listen();
  const url = server.resolvedUrls?.local[0]?.replace(/\/$/, '');
  if (url === undefined) throw new Error('the test pages server has no address');
  return {
    url,
    close: () => server.close(),
  };
}
