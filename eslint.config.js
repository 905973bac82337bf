import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

import { importBoundariesPlugin } from './tools/import-boundaries.js';

// Import boundaries of the web client, by layer: web/service (the service layer) knows no screen;
// web/kit (the foundation: the component kit, avatars, the workspace's stores) builds on the
// service only; the features (chats, conversation, ..., and the home, activity, files and palette
// pages) use the service, the foundation and another feature only through its index.ts; web/app
// (the composition root: the desktop, root, start-up and pairing) puts them together, and nothing
// but the entry and tests imports it. Only web/service/native/ imports the bridge to the shell.
// Each relative specifier, static or dynamic, is judged by the path it resolves to
// (tools/import-boundaries.js), however it climbs.
const FEATURES = [
  'chats',
  'conversation',
  'composer',
  'calls',
  'feed',
  'business',
  'operations',
  'settings',
  'admin',
  'home',
  'activity',
  'files',
  'palette',
];
// What the features take from the foundation: its index, its parts' indexes, its stores and the
// snapshot store their controllers keep their state in.
const KIT_PUBLIC = [
  'announcements',
  'avatars',
  'realtime',
  'sign-out',
  'workspace-store',
  'workspace-actions',
  'preferences',
  'color-mode-store',
  'snapshot-store',
];

function importBoundaries() {
  return [
    {
      files: ['web/**/*.{ts,tsx}', 'e2e/**/*.{ts,tsx}'],
      plugins: { tavlo: importBoundariesPlugin({ features: FEATURES, kitPublic: KIT_PUBLIC }) },
      rules: { 'tavlo/boundaries': 'error' },
    },
    {
      files: ['web/service/**/*.tsx'],
      rules: {
        'no-restricted-syntax': [
          'error',
          {
            selector: 'Program',
            message: 'web/service holds no React components: no .tsx files here.',
          },
        ],
      },
    },
  ];
}

export default defineConfig(
  {
    ignores: [
      'dist/',
      'build/',
      'build-*/',
      'node_modules/',
      'test-results/',
      'playwright-report/',
      'src/',
      'config/',
      'tests/',
    ],
  },
  js.configs.recommended,
  tseslint.configs.strictTypeChecked,
  {
    languageOptions: {
      parserOptions: {
        projectService: true,
        tsconfigRootDir: import.meta.dirname,
      },
    },
    rules: {
      '@typescript-eslint/switch-exhaustiveness-check': 'error',
      '@typescript-eslint/restrict-template-expressions': ['error', { allowNumber: true }],
    },
  },
  {
    files: ['web/**/*.{ts,tsx}'],
    extends: [reactHooks.configs.flat.recommended],
    languageOptions: { globals: globals.browser },
  },
  {
    files: ['e2e/**/*.ts', 'tools/**/*.ts', '*.config.ts', '**/*.{js,mjs,cjs}'],
    languageOptions: { globals: globals.node },
  },
  {
    // Plain script files sit outside the TypeScript project.
    files: ['**/*.{js,mjs,cjs}'],
    extends: [tseslint.configs.disableTypeChecked],
  },
  ...importBoundaries(),
);
