// Puts the service client on the page for the end-to-end suites to drive by page.evaluate.
import * as endpoints from '../../web/service/endpoints';
import * as http from '../../web/service/http';
import * as session from '../../web/service/session-bridge';

/** A failure as plain data, so it crosses back to the test intact. */
export interface FailureOnPage {
  readonly name: string;
  readonly message: string;
  readonly status: number | null;
  readonly code: string | null;
  readonly sessionEnded: boolean | null;
}

export type Outcome<T> = { readonly value: T } | { readonly failure: FailureOnPage };

function describeFailure(error: unknown): FailureOnPage {
  if (error instanceof http.ApiError) {
    const { name, message, status, code, sessionEnded } = error;
    return { name, message, status, code, sessionEnded };
  }
  const { name, message } = error instanceof Error ? error : new Error(String(error));
  return { name, message, status: null, code: null, sessionEnded: null };
}

/** Settles a call of the client into data the test can compare. */
function outcome<T>(call: Promise<T>): Promise<Outcome<T>> {
  return call.then(
    (value) => ({ value }),
    (error: unknown) => ({ failure: describeFailure(error) }),
  );
}

const service = { endpoints, http, session, outcome };

export type ServiceOnPage = typeof service;

declare global {
  interface Window {
    tavloService?: ServiceOnPage;
  }
}

window.tavloService = service;
