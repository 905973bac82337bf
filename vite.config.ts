import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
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

const reactPackages = packages('react', 'react-dom', 'scheduler');
// The bundler's interop helpers would otherwise get a chunk of their own that no asset table names.
const bundlerRuntime = '\0rolldown/runtime.js';

// Shared chunks loaded with the entry, named so the shell's asset table stays stable between builds.
// A higher priority claims a module first; each group also takes the dependencies of what it
// claims, so react-core goes first (everything depends on React), the entry's libraries next, our
// own bridge after them (it must not swallow zod or zustand), and the on-demand media library last
// so nothing loaded at start-up imports from it.
//   react-core        react, react-dom, scheduler (and the bundler's runtime helpers)
//   query-core        TanStack, zod, zustand, Socket.IO client
//   fluent-core       Fluent UI, Griffel and their dependencies
//   interaction-core  Radix, cmdk, react-virtuoso, Motion, sonner, lucide
//   desktop-core      the native bridge: web/service/desktop* (file or directory)
//   livekit-core      the media room client, loaded with the call windows only
const chunkGroups = [
  {
    name: 'react-core',
    priority: 60,
    test: (id: string) => id === bundlerRuntime || reactPackages.test(id),
  },
  {
    name: 'query-core',
    priority: 50,
    test: packages(
      '@tanstack/*',
      'zod',
      'zustand',
      'socket.io-client',
      'socket.io-parser',
      'engine.io-client',
      'engine.io-parser',
    ),
  },
  {
    name: 'fluent-core',
    priority: 50,
    test: packages('@fluentui/*', '@griffel/*'),
  },
  {
    name: 'interaction-core',
    priority: 50,
    test: packages(
      '@radix-ui/*',
      'cmdk',
      'react-virtuoso',
      'motion',
      'framer-motion',
      'motion-dom',
      'motion-utils',
      'sonner',
      'lucide-react',
    ),
  },
  {
    name: 'desktop-core',
    priority: 40,
    test: new RegExp(`${separator}web${separator}service${separator}desktop`),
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

export default defineConfig({
  root: webRoot,
  envDir: repoRoot,
  // Only these build-time settings reach the client; nothing else from the environment.
  envPrefix: ['API_BASE_URL', 'SOCKET_ORIGIN', 'GOOGLE_MAPS_API_KEY'],
  plugins: [react(), tailwindcss(), brandMarkAtRoot()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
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
    include: ['web/**/*.test.{ts,tsx}'],
    exclude: ['e2e/**', 'node_modules/**', 'dist/**'],
    setupFiles: ['web/test-setup.ts'],
  },
});
