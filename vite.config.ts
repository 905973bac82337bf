import { readFile } from 'node:fs/promises';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import { getHeapStatistics } from 'node:v8';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { loadEnv, type Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const repoRoot = fileURLToPath(new URL('.', import.meta.url));
const webRoot = fileURLToPath(new URL('./web', import.meta.url));
const brandMarkFile = fileURLToPath(new URL('./web/assets/tavlo-mark.svg', import.meta.url));
const brandMarkPath = '/tavlo-mark.svg';

const separator = String.raw`[\\/]`;
const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Matches files of the named packages anywhere under node_modules; "@scope/*" names a whole scope.
const packages = (...names: string[]) => {
  const alternatives = names.map((name) =>
    name
      .split('/')
      .map((part) => (part === '*' ? String.raw`[^\\/]+` : escapeRegExp(part)))
      .join(separator),
  );
  return new RegExp(
    `${separator}node_modules${separator}(?:${alternatives.join('|')})${separator}`,
  );
};

const reactPackages = packages('react');
const reactDomPackages = packages('react-dom', 'scheduler');
// The bundler's interop helpers would otherwise get a chunk of their own that no asset table names.
const bundlerRuntime = '\0rolldown/runtime.js';

// Shared chunks, named so they read well in the build's listing. A higher priority claims a module
// first; each group also takes the dependencies of what it claims, so react-core goes first
// (everything depends on React), react-dom-core next, then the libraries the first screen needs,
// our own bridge after them (it must not swallow zod or zustand), and the on-demand media library last. Libraries only
// later screens use (Fluent UI's menus and dialogs, Radix, cmdk, react-virtuoso, Motion) get no
// group: the bundler keeps them with the lazy chunks that import them, so the first screen loads
// only what it draws (tools/initial-js-budget.ts holds it to a budget).
//   react-core        react (and the bundler's runtime helpers): the stores' hooks import it
//   react-dom-core    react-dom and scheduler, fetched once the entry has sent its first requests
//   query-core        TanStack Query, loaded with the signed-in application
//   model-core        zod and zustand: the schemas and stores the first screen already needs
//   realtime-core     the Socket.IO client, loaded with the signed-in application
//   desktop-core      the native bridge: web/service/native/bridge.ts and its failures
//   livekit-core      the media room client, loaded with the call windows only
const chunkGroups = [
  {
    name: 'react-core',
    priority: 60,
    test: (id: string) => id === bundlerRuntime || reactPackages.test(id),
  },
  {
    name: 'react-dom-core',
    priority: 55,
    test: reactDomPackages,
  },
  {
    name: 'query-core',
    priority: 50,
    test: packages('@tanstack/*'),
  },
  {
    name: 'model-core',
    priority: 50,
    test: packages('zod', 'zustand'),
  },
  {
    name: 'realtime-core',
    priority: 50,
    test: packages('socket.io-client', 'socket.io-parser', 'engine.io-client', 'engine.io-parser'),
  },
  {
    name: 'desktop-core',
    priority: 40,
    test: new RegExp(
      `${separator}web${separator}service${separator}native${separator}(?:bridge|native-failure)`,
    ),
  },
  {
    name: 'livekit-core',
    priority: 10,
    test: packages('livekit-client', '@livekit/*'),
  },
];

// The brand mark lives once in web/assets/ and is served at the site root as the page icon.
const brandMarkAtRoot = (): Plugin => ({
  name: 'tavlo-brand-mark-at-root',
  configureServer(server) {
    server.middlewares.use(brandMarkPath, (_req, res, next) => {
      readFile(brandMarkFile).then((svg) => {
        res.setHeader('Content-Type', 'image/svg+xml');
        res.end(svg);
      }, next);
    });
  },
  async generateBundle() {
    this.emitFile({
      type: 'asset',
      fileName: brandMarkPath.slice(1),
      source: await readFile(brandMarkFile),
    });
  },
});

// The media room behind the call-media port: the LiveKit client when a service is configured,
// else (end-to-end and demo builds) the scripted room the stand-in drives.
const callRoomModules = {
  liveKit: fileURLToPath(new URL('./web/calls/media/live-kit-room.ts', import.meta.url)),
  scripted: fileURLToPath(
    new URL('./web/calls/media/scripted-room-in-browser.ts', import.meta.url),
  ),
};

export function callRoomModule(env: Readonly<Record<string, string | undefined>>): string {
  return (env.API_BASE_URL ?? '') === '' ? callRoomModules.scripted : callRoomModules.liveKit;
}

// Tests see one time zone, not the machine's; TAVLO_TEST_TZ overrides it to run them in another.
// Set here, before any worker starts, so every pool inherits it.
if (process.env.VITEST) process.env.TZ = process.env.TAVLO_TEST_TZ ?? 'Asia/Tashkent';

export default defineConfig(({ mode }) => ({
  root: webRoot,
  resolve: {
    alias: {
      '@tavlo/call-room': callRoomModule(loadEnv(mode, repoRoot, 'API_BASE_URL')),
      // The bench's build: React's profiling build, whose profilers report in production.
      ...(loadEnv(mode, repoRoot, 'TAVLO_RENDER_TIMING').TAVLO_RENDER_TIMING === '1'
        ? { 'react-dom/client': 'react-dom/profiling' }
        : {}),
    },
  },
  envDir: repoRoot,
  // Only these build-time settings reach the client; nothing else from the environment.
  envPrefix: ['API_BASE_URL', 'SOCKET_ORIGIN', 'GOOGLE_MAPS_API_KEY', 'TAVLO_RENDER_TIMING'],
  plugins: [react(), tailwindcss(), brandMarkAtRoot()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    // The engine keeps no answer of the shell's asset scheme (cache headers or not), so a module
    // preload and the module loader would each fetch (and the shell decompress) every script: the
    // loader alone fetches each once, and over a local scheme it waits for next to nothing.
    modulePreload: false,
    rolldownOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
        codeSplitting: { groups: chunkGroups },
      },
    },
  },
  test: {
    root: repoRoot,
    environment: 'jsdom',
    include: ['web/**/*.test.{ts,tsx}', 'tools/**/*.test.js'],
    exclude: ['e2e/**', 'node_modules/**', 'dist/**'],
    setupFiles: ['web/test-setup.ts'],
    // Each file still in a fresh context of its own (its modules, globals and DOM), but in a
    // worker kept for many files, which loads the DOM library once: a new process per file
    // loading it again was about half of the suite's CPU time.
    pool: 'vmForks',
    // The contexts a worker leaves behind are not all freed: it is replaced once its heap holds
    // half of what node allows, long before the limit. Vitest's own default (the machine's memory
    // over the workers) lies above node's heap limit with few workers, which then run out.
    vmMemoryLimit: Math.floor(getHeapStatistics().heap_size_limit / 2),
    // Generous for a loaded two-core machine, where the web checks run beside the native builds.
    testTimeout: 20_000,
    // The run's share of the cores: `make test` names it (TAVLO_TEST_WORKERS), as other stages
    // run beside this one and workers that cannot start in time fail their files; alone, every
    // core (Vitest's default leaves one free, half of a two-core machine).
    maxWorkers: Number(process.env.TAVLO_TEST_WORKERS) || availableParallelism(),
    hookTimeout: 30_000,
  },
}));
