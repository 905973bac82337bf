// The one-to-one call's screen while a call rings, runs, ends or fails: the other party's video
// and the viewer's own, the status, the notices, the device panel and the controls.
import {
  Bell,
  BellOff,
  Loader2,
  Maximize2,
  Minimize2,
  Phone,
  PhoneOff,
  Settings2,
  ShieldCheck,
  Volume2,
} from 'lucide-react';
import { useMemo, useRef } from 'react';
import { MAIN_CONTROL_ATTRIBUTE, useKeptFocus } from '../../kit';
import { Avatar } from '../../kit/avatars';
import { callPhaseText } from '../shared/call-texts';
import { CallControlButton } from '../media/call-control-button';
import { MediaToggleButton } from '../shared/media-toggle-button';
import { CallDevicePanel } from '../media/call-device-panel';
import { CallMediaElement } from '../media/call-media-element';
import { CallQualityBadge } from '../media/call-quality-badge';
import type { PersonCallSession } from './person-call-session';
import type { PersonCallState } from './person-call-state';

export const PERSON_CALL_VIEW_TEXTS = {
  overlay: "Tavlo qo'ng'irog'i",
  self: 'Siz',
  microphone: 'Mikrofon',
  camera: 'Kamera',
  cancel: 'Bekor qilish',
  call: "Qo'ng'iroq qilish",
  cameraMissing: 'Kamera mavjud emas. Audio orqali davom etishingiz mumkin.',
  cameraOff: "Kamera o'chiq",
  secure: 'Himoyalangan aloqa',
  devices: 'Audio va video qurilmalari',
  fullscreen: "To'liq ekran",
  leaveFullscreen: "To'liq ekrandan chiqish",
  leaveFullscreenTitle: "To'liq ekrandan chiqish (Esc)",
  minimize: "Qo'ng'iroqni kichraytirish",
  minimizeTitle: 'Kichraytirish',
  maximize: "Qo'ng'iroqni kattalashtirish",
  maximizeTitle: 'Kattalashtirish',
  eyebrowVideo: 'TAVLO VIDEO',
  eyebrowAudio: 'TAVLO AUDIO',
  resumeAudio: 'Ovozni yoqish',
  decline: 'Rad etish',
  accept: "Qo'ng'iroqni qabul qilish",
  acceptCaption: 'Javob',
  silence: "Jiringlashni o'chirish",
  unsilence: 'Jiringlashni yoqish',
  retry: 'Qayta urinish',
  close: 'Yopish',
  microphoneOff: "Mikrofonni o'chirish",
  microphoneOn: 'Mikrofonni yoqish',
  cameraTurnOff: "Kamerani o'chirish",
  cameraTurnOn: 'Kamerani yoqish',
  share: 'Ekranni ulashish',
  stopShare: "Ekran ulashishni to'xtatish",
  shareCaption: 'Ekran',
  end: 'Yakunlash',
} as const;

/** The screen's own remark and the media room's (a refused camera, a silent microphone), once each. */
export function screenNotices(own: string | null, room: string | null): string[] {
  return [...new Set([own, room])].filter((text): text is string => text !== null);
}

/**
 * A control's accessible name holds the caption shown under its icon as a word of its own, so
 * that what the user sees is what speech input and screen readers call it.
 */
export function named(label: string, caption: string): string {
  return ` ${label} `.includes(` ${caption} `) ? label : `${caption}: ${label}`;
}

export function PersonCallOverlay({
  session,
  state,
}: {
  session: PersonCallSession;
  state: PersonCallState;
}) {
  const texts = PERSON_CALL_VIEW_TEXTS;
  const { phase, call, media, kind } = state;
  const nativeWindow = session.nativeWindow;
  const video = kind === 'VIDEO';
  const incoming = phase === 'incoming';
  const active = phase === 'active';
  const remoteVideo = media.remoteScreenTrack ?? media.remoteCameraTrack;
  const name = state.peer?.displayName ?? call?.peer.displayName ?? texts.overlay;
  const status =
    state.endText ??
    callPhaseText({
      phase,
      kind,
      elapsedSeconds: state.elapsedSeconds,
      failure: state.failure,
      remoteMicrophoneEnabled: media.remoteMicrophoneEnabled,
      serverRinging: state.serverRinging,
    });
  const spinning = phase === 'preparing' || phase === 'connecting' || phase === 'reconnecting';
  const showAvatar = incoming || remoteVideo === null || state.minimized;
  const minimized = !nativeWindow && state.minimized;
  const endLabel = call?.status === 'RINGING' ? texts.cancel : texts.end;
  const busy = state.busy;
  const notices = screenNotices(state.notice, media.notice);
  const overlayRef = useRef<HTMLDivElement>(null);
  // A call that rings in the main window takes no keys from someone typing there.
  useKeptFocus(overlayRef, { takeOnMount: false });

  return (
    <div
      ref={overlayRef}
      tabIndex={-1}
      className={minimized ? 'person-call-overlay person-call-minimized' : 'person-call-overlay'}
      data-in-window={nativeWindow ? 'true' : 'false'}
      data-phase={phase}
      role={minimized ? 'region' : 'dialog'}
      aria-modal={minimized ? undefined : true}
      aria-label={texts.overlay}
    >
      <CallMediaElement track={media.remoteAudioTrack} kind="audio" />
      {!minimized && (
        <div className="person-call-stage">
          {remoteVideo !== null && !incoming ? (
            <CallMediaElement
              track={remoteVideo}
              kind="video"
              main
              screenShare={media.remoteScreenTrack !== null}
            />
          ) : (
            active &&
            !media.remoteCameraEnabled && (
              <span className="person-call-badge">{texts.cameraOff}</span>
            )
          )}
          {media.cameraEnabled && media.localCameraTrack !== null && (
            <CallMediaElement
              track={media.localCameraTrack}
              kind="video"
              muted
              className="person-call-self"
              label={texts.self}
            />
          )}
        </div>
      )}
      <div className="person-call-topbar">
        <span className="person-call-badge">
          <ShieldCheck size={14} aria-hidden="true" /> {texts.secure}
        </span>
        {active && <CallQualityBadge quality={media.quality} />}
        {state.hasRoom && !minimized && (
          <button
            type="button"
            className="person-call-icon"
            aria-label={texts.devices}
            title={texts.devices}
            onClick={() => {
              session.setDevicesOpen(!state.devicesOpen);
            }}
          >
            <Settings2 size={16} />
          </button>
        )}
        <SizeButton session={session} state={state} />
      </div>
      {state.devicesOpen && state.hasRoom && (
        <CallDevicePanel
          devices={media.devices}
          activeMicrophoneId={media.activeMicrophoneId}
          activeSpeakerId={media.activeSpeakerId}
          activeCameraId={media.activeCameraId}
          video={video}
          onSwitch={(deviceKind, deviceId) =>
            session.mediaControl((room) => room.switchDevice(deviceKind, deviceId), false)
          }
          onFailure={(text) => {
            session.setNotice(text);
          }}
          onClose={() => {
            session.setDevicesOpen(false);
          }}
        />
      )}
      <div className="person-call-card">
        {incoming && (
          <p className="person-call-eyebrow">{video ? texts.eyebrowVideo : texts.eyebrowAudio}</p>
        )}
        {showAvatar && (
          <span
            className={incoming ? 'person-call-avatar person-call-pulse' : 'person-call-avatar'}
          >
            <Avatar
              src={state.peer?.avatarUrl ?? null}
              name={name}
              size={minimized ? 'md' : 'xl'}
            />
          </span>
        )}
        <h2 className="person-call-name">{name}</h2>
        <p className="person-call-status" role="status">
          {spinning && <Loader2 size={14} className="person-call-spinner" aria-hidden="true" />}
          {status}
        </p>
        {notices.map((text) => (
          <p key={text} className="person-call-notice">
            {text}
          </p>
        ))}
        {incoming && state.failure !== null && (
          <p className="person-call-failure" role="alert">
            {state.failure}
          </p>
        )}
        {media.audioPlaybackBlocked && (
          <button
            type="button"
            className="person-call-secondary"
            onClick={() => void session.mediaControl((room) => room.resumeAudio())}
          >
            <Volume2 size={14} aria-hidden="true" /> {texts.resumeAudio}
          </button>
        )}
        <div className="person-call-actions">
          {incoming && (
            <>
              <CallControlButton
                label={texts.decline}
                caption={texts.decline}
                icon={<PhoneOff size={20} />}
                tone="danger"
                disabled={busy}
                onClick={() => void session.decline()}
              />
              <CallControlButton
                label={named(texts.accept, texts.acceptCaption)}
                caption={texts.acceptCaption}
                icon={
                  busy ? <Loader2 size={20} className="person-call-spinner" /> : <Phone size={20} />
                }
                tone="success"
                disabled={busy}
                main
                onClick={() => void session.accept()}
              />
              <CallControlButton
                label={state.ringtoneSilenced ? texts.unsilence : texts.silence}
                caption={state.ringtoneSilenced ? texts.unsilence : texts.silence}
                icon={state.ringtoneSilenced ? <Bell size={20} /> : <BellOff size={20} />}
                active={state.ringtoneSilenced}
                onClick={() => {
                  session.toggleRingtoneSilenced();
                }}
              />
            </>
          )}
          {phase === 'error' && (
            <>
              {state.peer !== null && (
                <button
                  type="button"
                  className="person-call-primary"
                  {...{ [MAIN_CONTROL_ATTRIBUTE]: '' }}
                  onClick={() => {
                    session.retry();
                  }}
                >
                  {texts.retry}
                </button>
              )}
              <button
                type="button"
                className="person-call-secondary"
                {...{ [MAIN_CONTROL_ATTRIBUTE]: '' }}
                onClick={() => {
                  session.close();
                }}
              >
                {texts.close}
              </button>
            </>
          )}
          {!incoming && phase !== 'error' && phase !== 'ended' && (
            <>
              {state.hasRoom && (
                <MediaToggleButton
                  device="microphone"
                  media={media}
                  session={session}
                  label={named(
                    media.microphoneEnabled ? texts.microphoneOff : texts.microphoneOn,
                    texts.microphone,
                  )}
                  caption={texts.microphone}
                  pressedWhen="off"
                  disabled={busy}
                />
              )}
              {state.hasRoom && video && (
                <MediaToggleButton
                  device="camera"
                  media={media}
                  session={session}
                  label={named(
                    media.cameraEnabled ? texts.cameraTurnOff : texts.cameraTurnOn,
                    texts.camera,
                  )}
                  caption={texts.camera}
                  pressedWhen="off"
                  disabled={busy}
                />
              )}
              {state.hasRoom && call?.status === 'ACTIVE' && (
                <MediaToggleButton
                  device="screen"
                  media={media}
                  session={session}
                  label={named(
                    media.screenSharing ? texts.stopShare : texts.share,
                    texts.shareCaption,
                  )}
                  caption={texts.shareCaption}
                  pressedWhen="on"
                  disabled={busy}
                />
              )}
              <CallControlButton
                label={endLabel}
                caption={endLabel}
                icon={<PhoneOff size={20} />}
                tone="danger"
                disabled={busy}
                main
                onClick={() => void session.hangUp()}
              />
            </>
          )}
        </div>
      </div>
    </div>
  );
}

function SizeButton({ session, state }: { session: PersonCallSession; state: PersonCallState }) {
  const texts = PERSON_CALL_VIEW_TEXTS;
  const labels = useMemo(
    () =>
      session.nativeWindow
        ? state.fullscreen
          ? { label: texts.leaveFullscreen, title: texts.leaveFullscreenTitle }
          : { label: texts.fullscreen, title: texts.fullscreen }
        : state.minimized
          ? { label: texts.maximize, title: texts.maximizeTitle }
          : { label: texts.minimize, title: texts.minimizeTitle },
    [session.nativeWindow, state.fullscreen, state.minimized, texts],
  );
  const expanded = session.nativeWindow ? state.fullscreen : !state.minimized;
  return (
    <button
      type="button"
      className="person-call-icon"
      aria-label={labels.label}
      title={labels.title}
      onClick={() => {
        if (session.nativeWindow) void session.toggleFullscreen();
        else session.setMinimized(!state.minimized);
      }}
    >
      {expanded ? <Minimize2 size={16} /> : <Maximize2 size={16} />}
    </button>
  );
}
