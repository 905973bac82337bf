// The entry view of the call window `person-call`: it reads the window's address once, places the
// outgoing call it names, and runs the call with its own call-only connection.
import { useState } from 'react';
import { destroyOwnWindow } from '../../service/native/webview-window';
import { CallKindSchema, UserSummarySchema } from '../../service/types';
import { SocketManager } from '../../kit/realtime';
import { personCallRequestStore } from '../shared/call-requests';
import { PersonCallController } from './person-call-controller';

/** Whether the address names an outgoing call; the request is made once, here. */
export function requestFromAddress(search: string): boolean {
  const query = new URLSearchParams(search);
  const calleeId = query.get('calleeId');
  if (calleeId === null) return false;
  try {
    const kind = CallKindSchema.safeParse(query.get('kind'));
    const peer = UserSummarySchema.safeParse(JSON.parse(query.get('peer') ?? ''));
    // A peer other than the callee makes no call.
    if (!kind.success || !peer.success || peer.data.id !== calleeId) return true;
    personCallRequestStore.getState().start(calleeId, peer.data, kind.data);
  } catch {
    // An unreadable peer makes no call.
  }
  return true;
}

export default function PersonCallWindow() {
  const [hasCallee] = useState(() => requestFromAddress(window.location.search));
  return (
    <>
      <SocketManager callOnly />
      <PersonCallController
        prejoin
        expectIncoming={!hasCallee}
        onFinished={() => void destroyOwnWindow()}
      />
    </>
  );
}
