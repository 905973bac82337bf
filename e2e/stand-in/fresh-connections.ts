// Every answer closes its connection, so every request comes on a fresh one: a browser silently
// sends again a request whose reused (kept-alive) connection broke before an answer, which
// would carry out twice, or hide, a fault a test armed to cut a connection.
import type { Server } from 'node:http';

export function answerOnFreshConnections(server: Server): void {
  // First of the listeners: the real-time server's own answers close too.
  server.prependListener('request', (_request, response) => {
    response.setHeader('Connection', 'close');
  });
}
