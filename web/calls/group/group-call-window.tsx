// The entry view of the window `group-call`: it turns the window's address back into a request
// once and runs the call with its own call-only connection.
import { useState } from 'react';
import { destroyOwnWindow } from '../../service/native/webview-window';
import { SocketManager } from '../../kit/realtime';
import { groupCallRequestStore } from '../shared/call-requests';
import { GroupCallController } from './group-call-controller';
import { INVALID_CALL_WINDOW_TEXT, groupCallQueryFromAddress } from './group-call-window-options';

function requestFromAddress(search: string): boolean {
  const query = groupCallQueryFromAddress(search);
  if (query === null) return false;
  const store = groupCallRequestStore.getState();
  if (query.action === 'start') store.start(query.conversationId, query.name, query.kind);
  else store.join(query.conversationId, query.name, query.callId, query.kind);
  return true;
}

export default function GroupCallWindow() {
  const [valid] = useState(() => requestFromAddress(window.location.search));
  if (!valid) return <p className="group-call-invalid">{INVALID_CALL_WINDOW_TEXT}</p>;
  return (
    <>
      <SocketManager callOnly />
      <GroupCallController onFinished={() => void destroyOwnWindow()} />
    </>
  );
}
