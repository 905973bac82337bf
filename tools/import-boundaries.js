// The lint rule that keeps the web client's layers apart. It resolves each relative specifier
// against the importing file and judges the path it lands on, so a specifier that climbs out and
// back in (`../../web/composer/session/...` from web/chats) is judged like the direct one.
import path from 'node:path';

const SERVICE = 'service';
const KIT = 'kit';
const APP = 'app';

const MESSAGES = {
  bridge:
    'Only web/service/native/ talks to the shell: use its capability modules, not the bridge.',
  serviceUp:
    'web/service is the service layer: it imports no screen (web/kit, web/app or a feature).',
  kitUp: 'web/kit is the foundation: it imports the service only, no feature or web/app.',
  featureInternals: 'Use another feature only through its index.ts, not its internals.',
  app: 'web/app is the composition root: only the entry and tests import it.',
  kitInternals:
    "Use web/kit through its index.ts, its parts' index.ts or its stores, not its internals.",
  testSupport: 'Test support is for tests only.',
};

const isIndex = (name) => name === undefined || /^index(?:\.tsx?)?$/.test(name);
const stripExtension = (name) => name.replace(/\.tsx?$/, '');

/** The file's place: `web/<area>/<rest...>` as [area, ...rest], or null outside web/. */
function placeOf(webRoot, file) {
  const relative = path.relative(webRoot, file);
  if (relative.startsWith('..') || path.isAbsolute(relative)) return null;
  return relative.split(path.sep);
}

/**
 * @param {{ features: string[], kitPublic: string[] }} layout
 * @returns the problems of one import, from the importing file to the resolved target.
 */
export function boundaryProblems(layout, webRoot, file, target, isTest) {
  const problems = [];
  const from = placeOf(webRoot, file);
  const to = placeOf(webRoot, target);
  const toName = to === null ? path.basename(target) : to[to.length - 1];
  const inArea = from !== null && from.length >= 2;
  if (inArea && !isTest && /\.test-support(?:\.tsx?)?$/.test(toName)) problems.push('testSupport');
  const fromNative = from !== null && from[0] === SERVICE && from[1] === 'native';
  if (to !== null && to[0] === SERVICE && to[1] === 'native' && to.length === 3) {
    if (stripExtension(to[2]) === 'bridge' && !fromNative) problems.push('bridge');
  }
  if (from === null || to === null || from.length < 2) return problems;
  const [fromArea] = from;
  const [toArea, ...toRest] = to;
  const isFeature = (area) => layout.features.includes(area);
  if (fromArea === SERVICE) {
    if (toArea === KIT || toArea === APP || isFeature(toArea)) problems.push('serviceUp');
    return problems;
  }
  if (isTest) return problems;
  if (fromArea === KIT) {
    if (toArea === APP || isFeature(toArea)) problems.push('kitUp');
    return problems;
  }
  if (fromArea !== APP && !isFeature(fromArea)) return problems;
  if (isFeature(toArea) && toArea !== fromArea && !(toRest.length <= 1 && isIndex(toRest[0]))) {
    problems.push('featureInternals');
  }
  if (fromArea === APP) return problems;
  if (toArea === APP) problems.push('app');
  if (toArea === KIT) {
    const [part, inner, ...deeper] = toRest;
    const open =
      toRest.length === 0 ||
      isIndex(part) ||
      (layout.kitPublic.includes(stripExtension(part)) &&
        deeper.length === 0 &&
        (inner === undefined || isIndex(inner)));
    if (!open) problems.push('kitInternals');
  }
  return problems;
}

/** An ESLint plugin with the rule `boundaries`, for the layout given. */
export function importBoundariesPlugin(layout) {
  return {
    rules: {
      boundaries: {
        meta: { type: 'problem', messages: MESSAGES, schema: [] },
        create(context) {
          const file = context.filename;
          const webRoot = path.join(context.cwd, 'web');
          const isTest = /\.test(?:-support)?\.tsx?$/.test(file);
          const check = (source) => {
            if (source?.type !== 'Literal' || typeof source.value !== 'string') return;
            const specifier = source.value;
            if (!specifier.startsWith('.')) return;
            const target = path.resolve(path.dirname(file), specifier);
            for (const messageId of boundaryProblems(layout, webRoot, file, target, isTest)) {
              context.report({ node: source, messageId });
            }
          };
          return {
            ImportDeclaration: (node) => check(node.source),
            ExportNamedDeclaration: (node) => check(node.source),
            ExportAllDeclaration: (node) => check(node.source),
            ImportExpression: (node) => check(node.source),
          };
        },
      },
    },
  };
}
