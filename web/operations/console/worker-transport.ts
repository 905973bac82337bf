// The live dashboards' answers (a thousand vehicles, several times a minute or, in a busy
// console, far more) are received, decoded and parsed in a worker: on the page those steps held
// the main thread past a frame for every answer. The page gets the parsed body and checks it as
// it checks any answer. Where no worker can start (the test environment, a refused policy) the
// page fetches as it always did.
import type { Answer, Transport } from '../../service/http';

/** What the page asks the worker: one request, by number. */
export interface WorkerRequest {
  readonly id: number;
  readonly url: string;
  readonly method: string;
  readonly headers: Record<string, string>;
  readonly body: string | undefined;
}

/** The worker's reply: the answer, or why none came. */
export type WorkerReply =
  | { readonly id: number; readonly answer: Answer }
  | { readonly id: number; readonly failure: string };

interface WorkerScope {
  addEventListener(type: 'message', listener: (event: { data: WorkerRequest }) => void): void;
  postMessage(reply: WorkerReply): void;
}

/**
 * The worker's whole program. It is sent to the worker as its own source text, so it uses nothing
 * from outside its body (no imports, no helpers of this module).
 */
export function serveAnswers(scope: WorkerScope, fetchAnswer: typeof fetch): void {
  scope.addEventListener('message', (event) => {
    const { id, url, method, headers, body } = event.data;
    fetchAnswer(url, { method, headers, body })
      .then((response) =>
        response.text().then((text) => {
          const status = response.status;
          // Only a successful answer is parsed here; anything else goes to the page as text,
          // which reads the service's error from it.
          if (status >= 200 && status <= 299 && text !== '') {
            try {
              scope.postMessage({ id, answer: { status, text: '', body: JSON.parse(text) } });
              return;
            } catch {
              // Unreadable: the page reports it from the text.
            }
          }
          scope.postMessage({ id, answer: { status, text } });
        }),
      )
      .catch((failure: unknown) => {
        scope.postMessage({ id, failure: String(failure) });
      });
  });
}

/** The few Worker members the transport uses; tests give a stand-in. */
export interface AnswerWorker {
  postMessage(request: WorkerRequest): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<WorkerReply>) => void): void;
  addEventListener(type: 'error', listener: () => void): void;
  terminate(): void;
}

export type StartWorker = () => AnswerWorker;

function startBlobWorker(): AnswerWorker {
  const source = `(${serveAnswers.toString()})(self, fetch.bind(self));`;
  const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  // The worker has read its source once it runs; the address is not needed after.
  const worker = new Worker(url);
  URL.revokeObjectURL(url);
  return worker;
}

/** Resolves in a task of its own, so long work can be cut between tasks (unthrottled when hidden). */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

function plainHeaders(headers: HeadersInit | undefined): Record<string, string> {
  if (headers === undefined) return {};
  return Object.fromEntries(new Headers(headers).entries());
}

async function fetchOnPage(url: string, init: RequestInit): Promise<Answer> {
  const response = await fetch(url, init);
  return { status: response.status, text: await response.text() };
}

interface Waiting {
  readonly url: string;
  readonly init: RequestInit;
  readonly resolve: (answer: Answer) => void;
  readonly reject: (failure: Error) => void;
}

/**
 * A transport that sends through one shared worker. A worker that cannot start, or fails later,
 * is given up: what it still owed and everything after is fetched on the page.
 */
export function createWorkerTransport(
  start: StartWorker | null = typeof Worker === 'function' ? startBlobWorker : null,
): Transport {
  let worker: AnswerWorker | null = null;
  let usable = start !== null;
  let nextId = 0;
  const waiting = new Map<number, Waiting>();

  const giveUp = () => {
    usable = false;
    worker?.terminate();
    worker = null;
    const owed = [...waiting.values()];
    waiting.clear();
    for (const each of owed) fetchOnPage(each.url, each.init).then(each.resolve, each.reject);
  };

  const ready = (): AnswerWorker | null => {
    if (!usable || start === null) return null;
    if (worker) return worker;
    try {
      const made = start();
      made.addEventListener('message', (event) => {
        // Reading the reply copies the whole answer onto the page; what the page then does with
        // it (the shape check, the cache) waits for a task of its own.
        const reply = event.data;
        const entry = waiting.get(reply.id);
        if (!entry) return;
        waiting.delete(reply.id);
        void nextTask().then(() => {
          if ('answer' in reply) entry.resolve(reply.answer);
          else entry.reject(new Error(reply.failure));
        });
      });
      made.addEventListener('error', giveUp);
      worker = made;
      return made;
    } catch {
      usable = false;
      return null;
    }
  };

  return (url, init) => {
    const to = ready();
    // A signal cannot go to the worker; a request that must be cancellable stays on the page.
    if (!to || init.signal) return fetchOnPage(url, init);
    const id = nextId;
    nextId += 1;
    return new Promise<Answer>((resolve, reject) => {
      waiting.set(id, { url, init, resolve, reject });
      to.postMessage({
        id,
        url,
        method: init.method ?? 'GET',
        headers: plainHeaders(init.headers),
        body: typeof init.body === 'string' ? init.body : undefined,
      });
    });
  };
}

/** The one transport of both consoles' dashboards. */
export const dashboardTransport = createWorkerTransport();
