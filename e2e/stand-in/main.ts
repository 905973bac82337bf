// Runs the stand-in from the command line:
//   npx tsx e2e/stand-in/main.ts [--port 8090] [--host 127.0.0.1] [--demo] [--approve-after 4000]
//                                [--quiet] [--static dist] [--url-file PATH]
// --quiet keeps the demo's people from typing and writing by themselves.
// It writes its origin to --url-file once it listens, and stops on SIGINT or SIGTERM.

import { rename, writeFile } from 'node:fs/promises';
import { parseArgs } from 'node:util';
import { startStandIn } from './server';

const DEFAULT_PORT = 8090;

const { values } = parseArgs({
  options: {
    port: { type: 'string' },
    host: { type: 'string' },
    demo: { type: 'boolean', default: false },
    'approve-after': { type: 'string' },
    quiet: { type: 'boolean', default: false },
    static: { type: 'string' },
    'url-file': { type: 'string' },
  },
});

const port = values.port === undefined ? DEFAULT_PORT : Number(values.port);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`stand-in: invalid port ${String(values.port)}`);
  process.exit(2);
}
const approveAfter = values['approve-after'];

const standIn = await startStandIn({
  port,
  host: values.host,
  demo: values.demo,
  demoApprovalMs: approveAfter === undefined ? undefined : Number(approveAfter),
  demoQuiet: values.quiet,
  staticDir: values.static,
  log: (line) => {
    console.log(line);
  },
}).catch((error: unknown) => {
  console.error(
    `stand-in: cannot listen: ${error instanceof Error ? error.message : String(error)}`,
  );
  process.exit(1);
});

const urlFile = values['url-file'];
if (urlFile !== undefined) {
  // Written whole or not at all: a waiting script reads it as soon as it exists.
  await writeFile(`${urlFile}.part`, standIn.url);
  await rename(`${urlFile}.part`, urlFile);
}
console.log(
  `stand-in: listening on ${standIn.url}${values.demo ? ' (demo: pairings are approved by themselves)' : ''}`,
);

for (const signal of ['SIGINT', 'SIGTERM'] as const) {
  process.once(signal, () => {
    // Exits even if a connection will not let go.
    setTimeout(() => process.exit(0), 2000).unref();
    void standIn.close().then(() => process.exit(0));
  });
}
