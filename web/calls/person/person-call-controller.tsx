// The one-to-one call's screen: the pre-call lobby and the call overlay over the phase machine of
// person-call-session.ts, wired to the service, the real-time bus and (in the call window) the
// window itself.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { errorMessage } from '../../service/api-error';
import { getDeviceContext } from '../../service/device-context';
import {
  acceptCall,
  getCall,
  listCalls,
  sendCallAction,
  startCall,
} from '../../service/endpoints/calls';
import { showDesktopNotification } from '../../service/native/notifications';
import { beforeQuit } from '../../service/native/process';
import { setIncomingRingtone } from '../../service/native/ringtone';
import {
  canPresentOwnWindow,
  focusOwnWindow,
  isOwnWindowFullscreen,
  onOwnCloseRequested,
  onOwnResized,
  requestOwnAttention,
  setOwnAlwaysOnTop,
  setOwnFullscreen,
  showOwnWindow,
  unminimizeOwnWindow,
} from '../../service/native/webview-window';
import { queryKeys } from '../../service/query-keys';
import {
  CALL_RING_ACK_EVENT,
  CallClaimedPayloadSchema,
  CallPayloadSchema,
  CallRingingPayloadSchema,
  REALTIME_CONNECTED_EVENT,
  emitRealtime,
  isRealtimeConnected,
  subscribeRealtimePayload,
  subscribeRealtime,
} from '../../service/realtime';
import { reportCallEnded } from './call-ended-report';
import { CALL_LOBBY_TEXTS, CallLobby } from '../shared/call-lobby';
import { personCallRequestStore } from '../shared/call-requests';
import { callTones } from '../shared/call-tones';
import { browserWakeLockPage, ScreenWakeLock } from './screen-wake-lock';
import { loadSessionMedia } from '../shared/session-media';
import { personCallHold } from './person-call-hold';
import { PERSON_CALL_VIEW_TEXTS, PersonCallOverlay } from './person-call-overlay';
import type { PersonCallPorts } from './person-call-ports';
import { PersonCallSession } from './person-call-session';
import type { PersonCallState } from './person-call-state';

export interface PersonCallControllerProps {
  /** The finish action; in the call window it destroys the window. */
  readonly onFinished?: () => void;
  /** Show the lobby before an outgoing call. */
  readonly prejoin?: boolean;
  /** The window was opened for an incoming call. */
  readonly expectIncoming?: boolean;
}

function useSession(props: PersonCallControllerProps): PersonCallSession {
  const queryClient = useQueryClient();
  const nativeWindow = props.onFinished !== undefined && canPresentOwnWindow();
  const finishRef = useRef(props.onFinished);
  useEffect(() => {
    finishRef.current = props.onFinished;
  });
  const [session] = useState(() => {
    const ports: PersonCallPorts = {
      startCall,
      acceptCall,
      sendCallAction,
      getCall,
      listCalls: () => listCalls(),
      installationId: async () => (await getDeviceContext()).installationId,
      loadMedia: loadSessionMedia,
      tones: callTones,
      setIncomingRingtone,
      emitRingAck: (callId) => {
        emitRealtime(CALL_RING_ACK_EVENT, { callId });
      },
      isRealtimeConnected,
      invalidateCalls: () => {
        void queryClient.invalidateQueries({ queryKey: queryKeys.calls.all });
        // The main window shows the history from a cache of its own.
        if (nativeWindow) reportCallEnded();
      },
      wakeLock: new ScreenWakeLock(browserWakeLockPage()),
      window: nativeWindow
        ? {
            setAlwaysOnTop: setOwnAlwaysOnTop,
            setFullscreen: setOwnFullscreen,
            isFullscreen: isOwnWindowFullscreen,
            onResized: onOwnResized,
            show: showOwnWindow,
            unminimize: unminimizeOwnWindow,
            focus: focusOwnWindow,
            requestAttention: requestOwnAttention,
            notify: (title, body) =>
              showDesktopNotification({
                title,
                body,
                largeBody: body,
                summary: body,
                group: 'calls',
                autoCancel: true,
                extra: {},
              }),
          }
        : null,
      hold: nativeWindow ? personCallHold() : null,
      onFinished: props.onFinished === undefined ? null : () => finishRef.current?.(),
      errorMessage,
      now: () => Date.now(),
    };
    return new PersonCallSession(ports, { expectIncoming: props.expectIncoming === true });
  });
  return session;
}

function useSessionWiring(session: PersonCallSession, prejoin: boolean): void {
  useEffect(() => {
    const stops = [
      subscribeRealtimePayload('call.incoming', CallPayloadSchema, ({ call }) => {
        session.onIncoming(call);
      }),
      subscribeRealtimePayload('call.ringing', CallRingingPayloadSchema, ({ callId }) => {
        session.onRinging(callId);
      }),
      subscribeRealtimePayload('call.accepted', CallPayloadSchema, ({ call }) => {
        session.onAccepted(call);
      }),
      subscribeRealtimePayload('call.ended', CallPayloadSchema, ({ call }) => {
        session.onEnded(call);
      }),
      subscribeRealtimePayload('call.claimed', CallClaimedPayloadSchema, (payload) => {
        session.onClaimed(payload.callId, payload.acceptedDeviceId);
      }),
      subscribeRealtime(REALTIME_CONNECTED_EVENT, () => {
        void session.refresh();
      }),
      personCallRequestStore.subscribe((store) => {
        const request = store.request;
        if (request === null) return;
        // Always consumed; acted on only while idle.
        store.consume();
        session.takeRequest(request, prejoin);
      }),
      onOwnCloseRequested((request) => {
        if (session.nativeWindow && session.handleCloseRequest()) request.preventDefault();
      }),
      // A quit ends the window with the program: the call is ended first.
      session.nativeWindow ? beforeQuit(() => session.endOnQuit()) : () => undefined,
      session.followFullscreen(),
    ];
    const pending = personCallRequestStore.getState().request;
    if (pending !== null) {
      personCallRequestStore.getState().consume();
      session.takeRequest(pending, prejoin);
    }
    const onFocus = () => {
      void session.refresh();
    };
    const prime = () => {
      try {
        callTones.prime();
      } catch {
        // No audio here; the call goes on.
      }
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && session.nativeWindow) void session.leaveFullscreen();
    };
    window.addEventListener('focus', onFocus);
    window.addEventListener('pointerdown', prime, { once: true });
    window.addEventListener('keydown', prime, { once: true });
    window.addEventListener('keydown', onKey);
    void session.refresh();
    return () => {
      for (const stop of stops) stop();
      window.removeEventListener('focus', onFocus);
      window.removeEventListener('pointerdown', prime);
      window.removeEventListener('keydown', prime);
      window.removeEventListener('keydown', onKey);
    };
  }, [session, prejoin]);
  useEffect(
    () => () => {
      session.dispose();
    },
    [session],
  );
}

/** The one-to-one call: lobby, ringing, the call itself, its end and its failures. */
export function PersonCallController(props: PersonCallControllerProps) {
  const session = useSession(props);
  useSessionWiring(session, props.prejoin === true);
  const state = useSyncExternalStore(session.subscribe, session.getSnapshot);
  if (state.phase === 'idle') {
    return <PersonCallLobby session={session} state={state} />;
  }
  return <PersonCallOverlay session={session} state={state} />;
}

function PersonCallLobby({
  session,
  state,
}: {
  session: PersonCallSession;
  state: PersonCallState;
}) {
  const lobby = state.lobby;
  if (lobby === null) return null;
  return (
    <CallLobby
      layerClassName="person-call-overlay"
      title={lobby.peer.displayName}
      peer={lobby.peer}
      hint={CALL_LOBBY_TEXTS.lobby}
      kind={lobby.kind}
      microphone={state.lobbyMicrophone}
      camera={state.lobbyCamera}
      notice={state.notice}
      busy={false}
      confirmLabel={PERSON_CALL_VIEW_TEXTS.call}
      onMicrophone={(on) => {
        session.setLobbyMicrophone(on);
      }}
      onCamera={(on) => {
        session.setLobbyCamera(on);
      }}
      onCameraMissing={() => {
        session.setNotice(PERSON_CALL_VIEW_TEXTS.cameraMissing);
      }}
      onCancel={() => {
        session.cancelLobby();
      }}
      onConfirm={() => {
        session.callFromLobby();
      }}
    />
  );
}
