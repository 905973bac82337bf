// The group-call window as the main window opens it: its label, options and address, and the
// window's own reading of that address.
import type { WebviewWindowOptions } from '../../service/native/webview-window';
import type { CallKind } from '../../service/types';
import type { GroupCallRequest } from '../shared/call-requests';
import { CALL_WINDOW_QUERY_KEY, GROUP_CALL_WINDOW_LABEL } from '../shared/call-window-labels';

export const GROUP_CALL_WINDOW_VALUE = 'group';
export const GROUP_CALL_WINDOW_TITLE_PREFIX = 'Tavlo · ';
export const INVALID_CALL_WINDOW_TEXT = 'Invalid call window.';

/** The request a group-call window's address names. */
export type GroupCallWindowQuery =
  | {
      readonly action: 'start';
      readonly conversationId: string;
      readonly name: string;
      readonly kind: CallKind;
    }
  | {
      readonly action: 'join';
      readonly conversationId: string;
      readonly name: string;
      readonly kind: CallKind;
      readonly callId: string;
    };

export function groupCallWindowUrl(request: GroupCallRequest): string {
  const query = new URLSearchParams({
    [CALL_WINDOW_QUERY_KEY]: GROUP_CALL_WINDOW_VALUE,
    action: request.action,
    conversationId: request.conversationId,
    name: request.name,
    kind: request.kind,
  });
  if (request.action === 'join') query.set('callId', request.callId);
  return `/?${query.toString()}`;
}

export function groupCallWindowOptions(request: GroupCallRequest): WebviewWindowOptions {
  return {
    label: GROUP_CALL_WINDOW_LABEL,
    url: groupCallWindowUrl(request),
    title: GROUP_CALL_WINDOW_TITLE_PREFIX + request.name,
    width: 1020,
    height: 720,
    minWidth: 640,
    minHeight: 480,
    center: true,
    resizable: true,
    backgroundColor: '#0d101a',
    visible: true,
    fullscreen: false,
    alwaysOnTop: false,
  };
}

function isKind(value: string | null): value is CallKind {
  return value === 'AUDIO' || value === 'VIDEO';
}

/** The window's request, or null when the address is not a complete, well-formed one. */
export function groupCallQueryFromAddress(search: string): GroupCallWindowQuery | null {
  const query = new URLSearchParams(search);
  const conversationId = query.get('conversationId') ?? '';
  const name = query.get('name') ?? '';
  const kind = query.get('kind');
  const action = query.get('action');
  if (query.get(CALL_WINDOW_QUERY_KEY) !== GROUP_CALL_WINDOW_VALUE) return null;
  if (conversationId === '' || name === '' || !isKind(kind)) return null;
  if (action === 'start') return { action, conversationId, name, kind };
  const callId = query.get('callId') ?? '';
  if (action === 'join' && callId !== '') return { action, conversationId, name, kind, callId };
  return null;
}
