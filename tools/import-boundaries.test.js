import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { boundaryProblems } from './import-boundaries.js';

const LAYOUT = {
  features: ['chats', 'composer', 'calls'],
  kitPublic: ['avatars', 'workspace-store'],
};
const ROOT = '/repo';
const WEB = path.join(ROOT, 'web');

function problems(file, specifier) {
  const from = path.join(ROOT, file);
  const target = path.resolve(path.dirname(from), specifier);
  return boundaryProblems(LAYOUT, WEB, from, target, /\.test(?:-support)?\.tsx?$/.test(file));
}

describe('boundaryProblems', () => {
  it.each([
    // A path that climbs out of web/ and back in is judged by where it lands.
    ['web/chats/list.ts', '../../web/composer/session/composer-session', ['featureInternals']],
    ['web/chats/list.ts', '../composer/session/composer-session', ['featureInternals']],
    ['web/chats/list.ts', '../../web/composer', []],
    ['web/chats/list.ts', '../composer/index.ts', []],
    ['web/chats/deep/er/list.ts', '../../../calls', []],
    ['web/chats/list.ts', './row', []],
    ['web/chats/list.ts', '../kit', []],
    ['web/chats/list.ts', '../kit/avatars', []],
    ['web/chats/list.ts', '../kit/workspace-store.ts', []],
    ['web/chats/list.ts', '../kit/button', ['kitInternals']],
    ['web/chats/list.ts', '../kit/avatars/avatar', ['kitInternals']],
    ['web/chats/list.ts', '../../web/app/desktop/rail', ['app']],
    ['web/app/desktop/rail.tsx', '../../chats', []],
    ['web/app/desktop/rail.tsx', '../../chats/list', ['featureInternals']],
    ['web/kit/button.tsx', '../chats', ['kitUp']],
    ['web/kit/button.tsx', '../service/http', []],
    ['web/service/http.ts', '../../web/kit', ['serviceUp']],
    ['web/service/http.ts', './native/bridge', ['bridge']],
    ['web/service/native/store.ts', './bridge', []],
    ['e2e/pages/calls.tsx', '../../web/service/native/bridge.ts', ['bridge']],
    ['web/chats/list.ts', './row.test-support', ['testSupport']],
    // Tests reach internals; the service's tests still import no screen.
    ['web/chats/list.test.ts', '../composer/session/composer-session', []],
    ['web/chats/list.test.ts', './row.test-support', []],
    ['web/service/http.test.ts', '../kit', ['serviceUp']],
    ['e2e/pages/calls.tsx', '../../web/calls/person/person-call-window-driver', []],
  ])('%s importing %s: %j', (file, specifier, expected) => {
    expect(problems(file, specifier)).toEqual(expected);
  });
});
