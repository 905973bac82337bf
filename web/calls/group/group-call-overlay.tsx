// The group call's screen while the viewer is in the call: the grid of participants with their
// marks, the header, the notices, the device pickers and the controls.
import {
  BadgeCheck,
  Hand,
  Loader2,
  Maximize2,
  MicOff,
  MonitorUp,
  Minimize2,
  PhoneOff,
  Settings2,
  Volume2,
} from 'lucide-react';
import { useRef } from 'react';
import { Avatar } from '../../kit/avatars';
import { useKeptFocus } from '../../kit';
import { orderTiles, raisedHands } from './group-call-tiles';
import type { GroupCallSession, GroupCallState } from './group-call-session';
import { CallControlButton } from '../media/call-control-button';
import { MediaToggleButton } from '../shared/media-toggle-button';
import { CallMediaElement } from '../media/call-media-element';
import type { CallParticipant } from '../media/call-media-snapshot';
import type { CallDeviceKind } from '../media/call-room-port';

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

export function GroupCallOverlay({
  session,
  state,
}: {
  session: GroupCallSession;
  state: GroupCallState;
}) {
  const { call, media, minimized, busy } = state;
  const overlayRef = useRef<HTMLDivElement>(null);
  // A call joined in the main window takes no keys from someone typing there.
  useKeptFocus(overlayRef, { takeOnMount: false });
  if (call === null) return null;
  const hands = raisedHands(call);
  const tiles = orderTiles(media.remoteParticipants, hands);
  const ownHand = media.localIdentity !== null && hands.has(media.localIdentity);
  const noRoom = busy || !state.hasRoom;
  const startedByViewer = call.startedBy.isSelf;
  const name = state.name === '' ? texts.dialog : state.name;
  return (
    <div
      ref={overlayRef}
      tabIndex={-1}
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
        <MediaToggleButton
          device="microphone"
          media={media}
          session={session}
          label={texts.microphone}
          caption={texts.microphone}
          pressedWhen="off"
          disabled={noRoom}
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
            <MediaToggleButton
              device="camera"
              media={media}
              session={session}
              label={texts.camera}
              caption={texts.camera}
              pressedWhen="on"
              disabled={noRoom}
            />
            <MediaToggleButton
              device="screen"
              media={media}
              session={session}
              label={texts.screen}
              caption={texts.screen}
              pressedWhen="on"
              disabled={noRoom}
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
          main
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
