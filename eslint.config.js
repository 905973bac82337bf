import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

// Import boundaries of the web client, by layer: web/service (the service layer) knows no screen;
// web/kit (the foundation: the component kit, avatars, the workspace's stores) builds on the
// service only; the features (chats, conversation, ..., and the home, activity, files and palette
// pages) use the service, the foundation and another feature only through its index.ts; web/app
// (the composition root: the desktop, root, start-up and pairing) puts them together, and nothing
// but the entry and tests imports it. Only web/service/native/ imports the bridge to the shell.
// Relative specifiers are matched by how far they climb, so each folder depth gets its own
// patterns; dynamic import() is held to the same patterns.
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
const MAX_BOUNDARY_DEPTH = 6;
const TEST_FILES = ['web/**/*.test.{ts,tsx}', 'web/**/*.test-support.{ts,tsx}'];
const NOT_INDEX = '(?!index(?:\\.tsx?)?$)';
// The native seam: only the capability modules beside the bridge (web/service/native/) import it,
// and they reach it as './bridge'; any path ending in native/bridge comes from outside.
const BRIDGE_PATTERN = {
  regex: '(?:^|/)native/bridge(?:\\.tsx?)?$',
  message:
    'Only web/service/native/ talks to the shell: use its capability modules, not the bridge.',
};

function boundaryPatterns(area, depth, forTests) {
  const web = `^(?:\\.\\./){${depth + 1}}`;
  const others = FEATURES.filter((feature) => feature !== area).join('|');
  const patterns = [BRIDGE_PATTERN];
  if (area === 'service') {
    patterns.push({
      regex: `${web}(?:kit|app|${FEATURES.join('|')})(?:/|$)`,
      message:
        'web/service is the service layer: it imports no screen (web/kit, web/app or a feature).',
    });
  } else if (area === 'kit') {
    if (!forTests) {
      patterns.push({
        regex: `${web}(?:app|${FEATURES.join('|')})(?:/|$)`,
        message: 'web/kit is the foundation: it imports the service only, no feature or web/app.',
      });
    }
  } else if (!forTests) {
    patterns.push({
      regex: `${web}(?:${others})/${NOT_INDEX}`,
      message: 'Use another feature only through its index.ts, not its internals.',
    });
    if (area !== 'app') {
      patterns.push(
        {
          regex: `${web}app(?:/|$)`,
          message: 'web/app is the composition root: only the entry and tests import it.',
        },
        {
          regex: `${web}kit/(?!(?:${KIT_PUBLIC.join('|')})(?:\\.tsx?)?$)(?:[^/]+/)*[^/]+$|${web}kit/[^/]+/${NOT_INDEX}`,
          message:
            "Use web/kit through its index.ts, its parts' index.ts or its stores, not its internals.",
        },
      );
    }
  }
  if (!forTests) {
    patterns.push({
      regex: '\\.test-support(?:\\.tsx?)?$',
      message: 'Test support is for tests only.',
    });
  }
  return patterns;
}

function boundaryRules(patterns, extraSyntax = []) {
  return {
    'no-restricted-imports': ['error', { patterns }],
    'no-restricted-syntax': [
      'error',
      ...patterns.map(({ regex, message }) => ({
        selector: `ImportExpression[source.value=/${regex.replaceAll('/', '\\x2F')}/]`,
        message,
      })),
      ...extraSyntax,
    ],
  };
}

const NO_SERVICE_COMPONENTS = {
  selector: 'Program',
  message: 'web/service holds no React components: no .tsx files here.',
};

function importBoundaries() {
  const blocks = [];
  for (const area of ['service', 'kit', 'app', ...FEATURES]) {
    for (let depth = 0; depth < MAX_BOUNDARY_DEPTH; depth += 1) {
      const folder = `web/${area}/${'*/'.repeat(depth)}`;
      for (const forTests of [false, true]) {
        const files = forTests
          ? [`${folder}*.test.{ts,tsx}`, `${folder}*.test-support.{ts,tsx}`]
          : [`${folder}*.{ts,tsx}`];
        const patterns = boundaryPatterns(area, depth, forTests);
        blocks.push({
          files,
          ...(forTests ? {} : { ignores: TEST_FILES }),
          rules: boundaryRules(patterns),
        });
        if (area === 'service') {
          blocks.push({
            files: files.map((glob) => glob.replace('{ts,tsx}', 'tsx')),
            rules: boundaryRules(patterns, [NO_SERVICE_COMPONENTS]),
          });
        }
      }
    }
  }
  // Files outside the areas (the entry, the end-to-end specs) keep to the native seam too.
  blocks.push({
    files: ['web/*.{ts,tsx}', 'e2e/**/*.ts'],
    rules: boundaryRules([BRIDGE_PATTERN]),
  });
  // Anything nested deeper than the patterns reach is refused rather than left unchecked.
  blocks.push({
    files: [`web/*/${'*/'.repeat(MAX_BOUNDARY_DEPTH)}**/*.{ts,tsx}`],
    rules: {
      'no-restricted-syntax': [
        'error',
        { selector: 'Program', message: 'Folders nest too deep for the import-boundary lint.' },
      ],
    },
  });
  return blocks;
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
