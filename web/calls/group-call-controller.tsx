// The group call's screen: lobby, joining, the grid and its controls, over the session of
// group-call-session.ts, wired to the service, the real-time bus and (in the window) its close.
import { useQueryClient } from '@tanstack/react-query';
import {
  BadgeCheck,
  Hand,
  Loader2,
  Maximize2,
  Mic,
  MicOff,
  Minimize2,
  MonitorUp,
  PhoneOff,
  Settings2,
  Video,
  VideoOff,
  Volume2,
} from 'lucide-react';
import { useEffect, useState, useSyncExternalStore } from 'react';
import { ApiError, errorMessage } from '../service/api-error';
import {
  joinGroupCall,
  sendGroupCallAction,
  setGroupCallHandRaised,
  startGroupCall,
} from '../service/endpoints/calls';
import { canPresentOwnWindow, onOwnCloseRequested } from '../service/native/webview-window';
import { queryKeys } from '../service/query-keys';
import { GroupCallPayloadSchema, subscribeRealtimePayload } from '../service/realtime';
import { Avatar } from '../shell/avatars';
import { CallLobby } from './call-lobby';
import { groupCallRequestStore } from './call-requests';
import { callTones } from './call-tones';
import { orderTiles, raisedHands } from './group-call-tiles';
import {
  GROUP_CALL_TEXTS,
  GroupCallSession,
  type GroupCallPorts,
  type GroupCallState,
} from './group-call-session';
import { loadCallMedia } from './load-call-media';
import { CallControlButton } from './media/call-control-button';
import { CallMediaElement } from './media/call-media-element';
import { INITIAL_CALL_MEDIA_SNAPSHOT, type CallParticipant } from './media/call-media-snapshot';
import type { CallDeviceKind } from './media/call-room-port';

export const GROUP_CALL_VIEW_TEXTS = {
  lobbyHint: "Qo'ng'iroqqa qo'shilishdan oldin qurilmalarni tekshiring",
  self: 'Siz',
  microphone: 'Mikrofon',
  camera: 'Kamera',
  cancel: 'Bekor qilish',
  start: "Qo'ng'iroqni boshlash",
  join: "Qo'shilish",
  dialog: "Guruh qo'ng'irog'i",
  preparing: 'Xavfsiz media xonasi tayyorlanmoqda',
  close: 'Yopish',
  participants: ' ishtirokchi · ',
  video: 'Video',
  audio: 'Audio',
  reconnecting: ' Qayta ulanmoqda',
  size: "Qo'ng'iroqni kichraytirish yoki kattalashtirish",
  leaveCall: "Qo'ng'iroqdan chiqish",
  ongoing: "Qo'ng'iroq davom etmoqda",
  connecting: 'Ulanmoqda',
  waiting:
    "Boshqalar qo'shilishini kutyapmiz · Guruh a'zolari chatdagi qo'ng'iroqqa qo'shila oladi",
  resumeAudio: ' Ovozni yoqish',
  raiseHand: "Qo'l ko'tarish",
  lowerHand: "Qo'lni tushirish",
  screen: 'Ekran',
  devices: 'Qurilma',
  leave: 'Chiqish',
  endForAll: 'Hamma uchun yakunlash',
  mediaDevices: 'Media qurilmalari',
  speaker: 'Karnay',
  systemDevice: 'Tizim qurilmasi',
  handMark: "Qo'l ko'tarilgan",
  microphoneOffMark: "Mikrofon o'chiq",
  screenMark: 'Ekran ulashilmoqda',
  verified: 'Tasdiqlangan',
} as const;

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
      sendGroupCallAction,
      setGroupCallHandRaised,
      loadMedia: async () => {
        const media = await loadCallMedia();
        return {
          prepareCallDevices: (kind, checkMicrophone) =>
            media.prepareCallDevices(kind, checkMicrophone),
          createRoom: (onChange, onLost) => media.createCallMedia(onChange, onLost),
          initialSnapshot: media.INITIAL_CALL_MEDIA_SNAPSHOT,
        };
      },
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
  return (
    <div className="group-call-joining" role="dialog" aria-modal="true" aria-label={texts.dialog}>
      <h2 className="group-call-name">{state.name === '' ? texts.dialog : state.name}</h2>
      <p className="group-call-status" role={state.error === null ? 'status' : 'alert'}>
        {state.busy && <Loader2 size={16} className="person-call-spinner" aria-hidden="true" />}
        {state.error ?? texts.preparing}
      </p>
      <button type="button" onClick={() => void session.leave()}>
        {state.error !== null ? texts.close : texts.cancel}
      </button>
    </div>
  );
}

function ParticipantTile({
  participant,
  raised,
}: {
  participant: CallParticipant;
  raised: boolean;
}) {
  const video =
    participant.screenTrack ?? (participant.cameraEnabled ? participant.cameraTrack : null);
  const presenting = participant.screenTrack !== null;
  return (
    <div
      className="group-call-tile"
      data-identity={participant.identity}
      data-speaking={participant.speaking || presenting ? 'true' : 'false'}
      data-presenting={presenting ? 'true' : 'false'}
    >
      <CallMediaElement track={participant.audioTrack} kind="audio" />
      {video !== null ? (
        <CallMediaElement track={video} kind="video" screenShare={presenting} />
      ) : (
        <span
          className="group-call-tile-avatar"
          data-profile-style={participant.profileStyle ?? undefined}
        >
          <Avatar src={participant.avatarUrl} name={participant.name} size="xl" />
        </span>
      )}
      <span className="group-call-caption">
        {participant.name}
        {participant.isVerified && <BadgeCheck size={14} aria-label={texts.verified} />}
        {!participant.microphoneEnabled && (
          <MicOff size={14} aria-label={texts.microphoneOffMark} />
        )}
        {presenting && <MonitorUp size={14} aria-label={texts.screenMark} />}
        {raised && <Hand size={14} aria-label={texts.handMark} className="group-call-hand" />}
      </span>
    </div>
  );
}

function DeviceSelectors({ session, state }: { session: GroupCallSession; state: GroupCallState }) {
  const kinds: readonly [CallDeviceKind, string, string | null][] = [
    ['audioinput', texts.microphone, state.media.activeMicrophoneId],
    ['audiooutput', texts.speaker, state.media.activeSpeakerId],
    ['videoinput', texts.camera, state.media.activeCameraId],
  ];
  return (
    <section className="group-call-devices" aria-label={texts.mediaDevices}>
      <h3>{texts.mediaDevices}</h3>
      {kinds.map(([kind, word, active]) => (
        <label key={kind}>
          {word}
          <select
            value={active ?? ''}
            disabled={state.busy || !state.hasRoom}
            onChange={(event) => {
              const deviceId = event.target.value;
              void session.mediaControl((room) => room.switchDevice(kind, deviceId));
            }}
          >
            <option value="">{texts.systemDevice}</option>
            {state.media.devices
              .filter((device) => device.kind === kind)
              .map((device) => (
                <option key={device.deviceId} value={device.deviceId}>
                  {device.label === '' ? word : device.label}
                </option>
              ))}
          </select>
        </label>
      ))}
    </section>
  );
}

function GroupCallOverlay({
  session,
  state,
}: {
  session: GroupCallSession;
  state: GroupCallState;
}) {
  const { call, media, minimized, busy } = state;
  if (call === null) return null;
  const hands = raisedHands(call);
  const tiles = orderTiles(media.remoteParticipants, hands);
  const ownHand = media.localIdentity !== null && hands.has(media.localIdentity);
  const noRoom = busy || !state.hasRoom;
  const startedByViewer = call.startedBy.isSelf;
  const name = state.name === '' ? texts.dialog : state.name;
  return (
    <div
      className={minimized ? 'group-call-overlay group-call-minimized' : 'group-call-overlay'}
      role={minimized ? 'region' : 'dialog'}
      aria-modal={minimized ? undefined : true}
      aria-label={texts.dialog}
    >
      <header className="group-call-header">
        <div>
          <h2 className="group-call-name">{name}</h2>
          <p className="group-call-count">
            {String(call.activeCount) +
              texts.participants +
              (call.kind === 'VIDEO' ? texts.video : texts.audio)}
            {media.connection === 'reconnecting' && (
              <span className="group-call-reconnecting">
                <Loader2 size={12} className="person-call-spinner" aria-hidden="true" />
                {texts.reconnecting}
              </span>
            )}
          </p>
        </div>
        <button
          type="button"
          className="group-call-icon"
          aria-label={texts.size}
          title={texts.size}
          onClick={() => {
            session.setMinimized(!minimized);
          }}
        >
          {minimized ? <Maximize2 size={16} /> : <Minimize2 size={16} />}
        </button>
        {!minimized && (
          <button
            type="button"
            className="group-call-icon group-call-danger"
            aria-label={texts.leaveCall}
            title={texts.leaveCall}
            disabled={busy}
            onClick={() => void session.leave()}
          >
            <PhoneOff size={16} />
          </button>
        )}
      </header>
      {minimized ? (
        <p className="group-call-status" role="status">
          {media.connection === 'connected' ? texts.ongoing : texts.connecting}
        </p>
      ) : (
        <div className="group-call-grid">
          {tiles.map((participant) => (
            <ParticipantTile
              key={participant.identity}
              participant={participant}
              raised={hands.has(participant.identity)}
            />
          ))}
          <div
            className="group-call-tile group-call-self"
            data-identity={media.localIdentity ?? undefined}
          >
            {media.cameraEnabled && media.localCameraTrack !== null ? (
              <CallMediaElement track={media.localCameraTrack} kind="video" muted />
            ) : (
              <span className="group-call-tile-avatar">
                <Avatar src={null} name={texts.self} size="xl" />
              </span>
            )}
            <span className="group-call-caption">
              {texts.self}
              {!media.microphoneEnabled && (
                <MicOff size={14} aria-label={texts.microphoneOffMark} />
              )}
              {ownHand && (
                <Hand size={14} aria-label={texts.handMark} className="group-call-hand" />
              )}
            </span>
          </div>
          {tiles.length === 0 && <p className="group-call-waiting">{texts.waiting}</p>}
        </div>
      )}
      {media.audioPlaybackBlocked && (
        <button
          type="button"
          className="group-call-resume"
          onClick={() => void session.resumeAudio()}
        >
          <Volume2 size={14} aria-hidden="true" />
          {texts.resumeAudio}
        </button>
      )}
      {state.error !== null && (
        <p className="group-call-error" role="alert">
          {state.error}
        </p>
      )}
      {media.notice !== null && media.notice !== state.error && (
        <p className="group-call-notice" role="status">
          {media.notice}
        </p>
      )}
      {state.devicesOpen && !minimized && <DeviceSelectors session={session} state={state} />}
      <div className="group-call-controls">
        <CallControlButton
          label={texts.microphone}
          caption={texts.microphone}
          icon={media.microphoneEnabled ? <Mic size={20} /> : <MicOff size={20} />}
          active={!media.microphoneEnabled}
          disabled={noRoom}
          onClick={() =>
            void session.mediaControl((room) => room.setMicrophoneEnabled(!media.microphoneEnabled))
          }
        />
        {!minimized && (
          <>
            <CallControlButton
              label={ownHand ? texts.lowerHand : texts.raiseHand}
              caption={ownHand ? texts.lowerHand : texts.raiseHand}
              icon={<Hand size={20} />}
              active={ownHand}
              disabled={busy || media.localIdentity === null}
              onClick={() => void session.toggleHand(ownHand)}
            />
            <CallControlButton
              label={texts.camera}
              caption={texts.camera}
              icon={media.cameraEnabled ? <Video size={20} /> : <VideoOff size={20} />}
              active={media.cameraEnabled}
              disabled={noRoom}
              onClick={() =>
                void session.mediaControl((room) => room.setCameraEnabled(!media.cameraEnabled))
              }
            />
            <CallControlButton
              label={texts.screen}
              caption={texts.screen}
              icon={<MonitorUp size={20} />}
              active={media.screenSharing}
              disabled={noRoom}
              onClick={() =>
                void session.mediaControl((room) => room.setScreenSharing(!media.screenSharing))
              }
            />
            <CallControlButton
              label={texts.devices}
              caption={texts.devices}
              icon={<Settings2 size={20} />}
              active={state.devicesOpen}
              disabled={noRoom}
              onClick={() => {
                session.setDevicesOpen(!state.devicesOpen);
              }}
            />
          </>
        )}
        <CallControlButton
          label={texts.leave}
          caption={texts.leave}
          icon={<PhoneOff size={20} />}
          tone="danger"
          disabled={busy}
          onClick={() => void session.leave()}
        />
        {startedByViewer && !minimized && (
          <button
            type="button"
            className="group-call-end-all"
            disabled={busy}
            onClick={() => void session.endForEveryone()}
          >
            {texts.endForAll}
          </button>
        )}
      </div>
    </div>
  );
}
