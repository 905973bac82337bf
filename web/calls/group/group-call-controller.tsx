// The group call's screen: lobby, joining, the grid and its controls, over the session of
// group-call-session.ts, wired to the service, the real-time bus and (in the window) its close.
import { useQueryClient } from '@tanstack/react-query';
import { Loader2 } from 'lucide-react';
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { ApiError, errorMessage } from '../../service/api-error';
import {
  getConversationGroupCall,
  joinGroupCall,
  sendGroupCallAction,
  setGroupCallHandRaised,
  startGroupCall,
} from '../../service/endpoints/calls';
import { beforeQuit } from '../../service/native/process';
import { canPresentOwnWindow, onOwnCloseRequested } from '../../service/native/webview-window';
import { queryKeys } from '../../service/query-keys';
import { GroupCallPayloadSchema, subscribeRealtimePayload } from '../../service/realtime';
import { sessionStore } from '../../service/session-store';
import { MAIN_CONTROL_ATTRIBUTE, useKeptFocus } from '../../kit';
import { CallLobby } from '../shared/call-lobby';
import { groupCallRequestStore } from '../shared/call-requests';
import { callTones } from '../shared/call-tones';
import { groupCallHold } from './group-call-hold';
import {
  GROUP_CALL_TEXTS,
  GroupCallSession,
  type GroupCallPorts,
  type GroupCallState,
} from './group-call-session';
import { GROUP_CALL_VIEW_TEXTS, GroupCallOverlay } from './group-call-overlay';
import { loadSessionMedia } from '../shared/session-media';
import { INITIAL_CALL_MEDIA_SNAPSHOT } from '../media/call-media-snapshot';

const texts = GROUP_CALL_VIEW_TEXTS;

export interface GroupCallControllerProps {
  /** The finish action; only the group-call window gives one (it destroys the window). */
  readonly onFinished?: () => void;
}

function statusOf(failure: unknown): number | null {
  return failure instanceof ApiError ? failure.status : null;
}

function useGroupCallSession(props: GroupCallControllerProps): GroupCallSession {
  const queryClient = useQueryClient();
  const [session] = useState(() => {
    const ports: GroupCallPorts = {
      startGroupCall,
      joinGroupCall,
      findGroupCall: getConversationGroupCall,
      viewerId: () => sessionStore.getState().viewer?.id ?? null,
      sendGroupCallAction,
      setGroupCallHandRaised,
      loadMedia: loadSessionMedia,
      notifyCue: (kind) => {
        try {
          callTones.notify(kind);
        } catch {
          // No audio here; the call goes on.
        }
      },
      invalidateGroupCall: (conversationId) => {
        void queryClient.invalidateQueries({ queryKey: queryKeys.groupCall.of(conversationId) });
      },
      hold: props.onFinished !== undefined && canPresentOwnWindow() ? groupCallHold() : null,
      onFinished: null,
      errorMessage,
      statusOf,
    };
    return new GroupCallSession(ports, INITIAL_CALL_MEDIA_SNAPSHOT);
  });
  const { onFinished } = props;
  useEffect(() => {
    session.setFinishAction(onFinished ?? null);
  }, [session, onFinished]);
  return session;
}

function useGroupCallWiring(session: GroupCallSession, inWindow: boolean): void {
  useEffect(() => {
    const stops = [
      subscribeRealtimePayload('group-call.participants', GroupCallPayloadSchema, (payload) => {
        session.onRealtime(payload);
      }),
      subscribeRealtimePayload('group-call.ended', GroupCallPayloadSchema, (payload) => {
        session.onRealtime(payload);
      }),
      groupCallRequestStore.subscribe((store) => {
        const request = store.request;
        if (request === null) return;
        store.consume();
        session.takeRequest(request);
      }),
      inWindow
        ? onOwnCloseRequested((request) => {
            if (session.handleCloseRequest()) request.preventDefault();
          })
        : () => undefined,
      // A quit ends the window with the program: the viewer leaves first.
      inWindow ? beforeQuit(() => session.endOnQuit()) : () => undefined,
    ];
    const pending = groupCallRequestStore.getState().request;
    if (pending !== null) {
      groupCallRequestStore.getState().consume();
      session.takeRequest(pending);
    }
    return () => {
      for (const stop of stops) stop();
    };
  }, [session, inWindow]);
  useEffect(
    () => () => {
      session.dispose();
    },
    [session],
  );
}

/** The group call: lobby, joining, the grid. Renders nothing while there is no call. */
export function GroupCallController(props: GroupCallControllerProps) {
  const session = useGroupCallSession(props);
  useGroupCallWiring(session, props.onFinished !== undefined && canPresentOwnWindow());
  const state = useSyncExternalStore(session.subscribe, session.snapshot);
  const inWindow = props.onFinished !== undefined;
  if (state.lobby !== null) return <GroupCallLobby session={session} state={state} />;
  if (state.call === null && state.error === null && !state.busy) return null;
  return (
    <div
      className={inWindow ? 'group-call-layer group-call-in-window' : 'group-call-layer'}
      data-minimized={state.minimized ? 'true' : 'false'}
    >
      {state.call === null ? (
        <GroupCallJoining session={session} state={state} />
      ) : (
        <GroupCallOverlay session={session} state={state} />
      )}
    </div>
  );
}

function GroupCallLobby({ session, state }: { session: GroupCallSession; state: GroupCallState }) {
  const lobby = state.lobby;
  if (lobby === null) return null;
  return (
    <CallLobby
      layerClassName="group-call-layer"
      title={state.name}
      hint={texts.lobbyHint}
      kind={lobby.kind}
      microphone={state.lobbyMicrophone}
      camera={state.lobbyCamera}
      notice={state.error}
      busy={state.busy}
      confirmLabel={lobby.action === 'start' ? texts.start : texts.join}
      onMicrophone={(on) => {
        session.setLobbyMicrophone(on);
      }}
      onCamera={(on) => {
        session.setLobbyCamera(on);
      }}
      onCameraMissing={() => {
        session.setError(GROUP_CALL_TEXTS.previewMissing);
      }}
      onCancel={() => void session.leave()}
      onConfirm={() => void session.join()}
    />
  );
}

function GroupCallJoining({
  session,
  state,
}: {
  session: GroupCallSession;
  state: GroupCallState;
}) {
  const joiningRef = useRef<HTMLDivElement>(null);
  useKeptFocus(joiningRef, { takeOnMount: false });
  return (
    <div
      ref={joiningRef}
      tabIndex={-1}
      className="group-call-joining"
      role="dialog"
      aria-modal="true"
      aria-label={texts.dialog}
    >
      <h2 className="group-call-name">{state.name === '' ? texts.dialog : state.name}</h2>
      <p className="group-call-status" role={state.error === null ? 'status' : 'alert'}>
        {state.busy && <Loader2 size={16} className="person-call-spinner" aria-hidden="true" />}
        {state.error ?? texts.preparing}
      </p>
      <button
        type="button"
        {...{ [MAIN_CONTROL_ATTRIBUTE]: '' }}
        onClick={() => void session.leave()}
      >
        {state.error !== null ? texts.close : texts.cancel}
      </button>
    </div>
  );
}
