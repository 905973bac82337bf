// The one-to-one call window as the main window opens it: its label, options and addresses.
import type { WebviewWindowOptions } from '../../service/native/webview-window';
import type { CallKind, UserSummary } from '../../service/types';
import { CALL_WINDOW_QUERY_KEY, PERSON_CALL_WINDOW_LABEL } from '../shared/call-window-labels';

export const PERSON_CALL_WINDOW_TITLE = "Tavlo · Qo'ng'iroq";
export const PERSON_CALL_WINDOW_VALUE = 'person';
/** An incoming call's window: it waits for the ringing call itself. */
export const INCOMING_CALL_WINDOW_URL = `/?${CALL_WINDOW_QUERY_KEY}=${PERSON_CALL_WINDOW_VALUE}`;

const BASE_OPTIONS = {
  label: PERSON_CALL_WINDOW_LABEL,
  title: PERSON_CALL_WINDOW_TITLE,
  width: 900,
  height: 690,
  minWidth: 460,
  minHeight: 500,
  center: true,
  resizable: true,
  backgroundColor: '#0d101a',
} as const;

/** Hidden, fullscreen and on top for an incoming call; shown and windowed for an outgoing one. */
export function personCallWindowOptions(url: string, incoming: boolean): WebviewWindowOptions {
  return {
    ...BASE_OPTIONS,
    url,
    visible: !incoming,
    fullscreen: incoming,
    alwaysOnTop: incoming,
  };
}

/** The outgoing call's address; of the peer only the six fields the window reads go along. */
export function outgoingCallWindowUrl(calleeId: string, kind: CallKind, peer: UserSummary): string {
  const query = new URLSearchParams({
    [CALL_WINDOW_QUERY_KEY]: PERSON_CALL_WINDOW_VALUE,
    calleeId,
    kind,
    peer: JSON.stringify({
      id: peer.id,
      username: peer.username,
      displayName: peer.displayName,
      avatarUrl: peer.avatarUrl,
      isVerified: peer.isVerified,
      isSelf: false,
    }),
  });
  return `/?${query.toString()}`;
}
