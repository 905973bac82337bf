// The stand-in's Maps JavaScript API: the fake of web/operations served as the Maps script, so
// the installed loader runs as it would against the real API. Knobs set through the control
// interface (maps-control.ts) apply to the scripts served after them; every script request is recorded.

import type { Reply } from './reply';

import {
  installFakeGoogleMaps,
  type FakeMapsKnobs,
} from '../../web/operations/maps/fake-google-maps.test-support';

/** Where the e2e pages send the loader's request for the Maps script. */
export const FAKE_MAPS_PATH = '/maps/api/js';

export interface MapsScriptRequest {
  readonly query: Record<string, string>;
  readonly status: number;
}

export class FakeMapsBook {
  knobs: FakeMapsKnobs = {};
  /** Script requests still to fail. */
  failLoads = 0;
  readonly requests: MapsScriptRequest[] = [];
}

// The callback the loader names, as a dotted path under window.
const CALLBACK = /^[A-Za-z_$][\w$]*(?:\.[A-Za-z_$][\w$]*)*$/;

export function fakeMapsScript(book: FakeMapsBook, url: URL): Reply {
  const query = Object.fromEntries(url.searchParams);
  if (book.failLoads > 0) {
    book.failLoads -= 1;
    book.requests.push({ query, status: 503 });
    return { status: 503, raw: 'unavailable' };
  }
  book.requests.push({ query, status: 200 });
  const callback = url.searchParams.get('callback') ?? '';
  const call = CALLBACK.test(callback) ? `window.${callback}();` : '';
  // The function's source as the server's TypeScript runner printed it; its name helper is a
  // no-op in the page.
  const raw = `(function () {
var __name = function (target) { return target; };
(${installFakeGoogleMaps.toString()})(window, ${JSON.stringify(book.knobs)});
${call}
})();`;
  return { status: 200, raw, contentType: 'text/javascript; charset=utf-8' };
}
