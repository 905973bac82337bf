// The lobby before either kind of call: who or what is called, the viewer's camera preview, the
// microphone and camera switches, and the way on or back.
import { Mic, MicOff, Video, VideoOff } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useSessionStore } from '../../service/session-store';
import type { CallKind } from '../../service/types';
import { Avatar } from '../../kit/avatars';
import { MAIN_CONTROL_ATTRIBUTE, useKeptFocus } from '../../kit';

export const CALL_LOBBY_TEXTS = {
  lobby: "Qo'ng'iroqqa tayyorgarlik",
  self: 'Siz',
  microphone: 'Mikrofon',
  camera: 'Kamera',
  cancel: 'Bekor qilish',
} as const;

const texts = CALL_LOBBY_TEXTS;

export interface CallLobbyProps {
  /** The call kind's own layer, which places the lobby above or below the other kind's. */
  readonly layerClassName: string;
  readonly title: string;
  /** The person a one-to-one call goes to; a group call names only the group. */
  readonly peer?: { readonly avatarUrl: string | null; readonly displayName: string };
  readonly hint: string;
  readonly kind: CallKind;
  readonly microphone: boolean;
  readonly camera: boolean;
  readonly notice: string | null;
  readonly busy: boolean;
  readonly confirmLabel: string;
  readonly onMicrophone: (on: boolean) => void;
  readonly onCamera: (on: boolean) => void;
  /** No camera to preview; the call can still go on with audio. */
  readonly onCameraMissing: () => void;
  readonly onCancel: () => void;
  readonly onConfirm: () => void;
}

export function CallLobby(props: CallLobbyProps) {
  const video = props.kind === 'VIDEO';
  const preview = useCameraPreview(video && props.camera, props.onCameraMissing);
  const viewer = useSessionStore((store) => store.viewer);
  const lobbyRef = useRef<HTMLDivElement>(null);
  // The user opened the lobby: it takes the keys at once, on the way on.
  useKeptFocus(lobbyRef, { takeOnMount: true });
  return (
    <div className={props.layerClassName}>
      <div
        ref={lobbyRef}
        className="call-lobby"
        role="dialog"
        aria-modal="true"
        aria-label={texts.lobby}
        tabIndex={-1}
      >
        {props.peer !== undefined && (
          <Avatar src={props.peer.avatarUrl} name={props.peer.displayName} size="xl" />
        )}
        <h2 className="call-lobby-title">{props.title}</h2>
        <p className="call-lobby-hint">{props.hint}</p>
        <div className="call-lobby-preview">
          {preview !== null ? (
            <PreviewVideo stream={preview} />
          ) : (
            <Avatar
              src={viewer?.avatarUrl ?? null}
              name={viewer?.displayName ?? texts.self}
              size="xl"
            />
          )}
          <span className="call-lobby-caption">{texts.self}</span>
        </div>
        {props.notice !== null && (
          <p className="call-lobby-notice" role="alert">
            {props.notice}
          </p>
        )}
        <div className="call-lobby-actions">
          <button
            type="button"
            aria-pressed={props.microphone}
            onClick={() => {
              props.onMicrophone(!props.microphone);
            }}
          >
            {props.microphone ? <Mic size={16} /> : <MicOff size={16} />} {texts.microphone}
          </button>
          {video && (
            <button
              type="button"
              aria-pressed={props.camera}
              onClick={() => {
                props.onCamera(!props.camera);
              }}
            >
              {props.camera ? <Video size={16} /> : <VideoOff size={16} />} {texts.camera}
            </button>
          )}
        </div>
        <div className="call-lobby-actions">
          <button type="button" onClick={props.onCancel}>
            {texts.cancel}
          </button>
          <button
            type="button"
            className="call-lobby-confirm"
            disabled={props.busy}
            {...{ [MAIN_CONTROL_ATTRIBUTE]: '' }}
            onClick={props.onConfirm}
          >
            {props.confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}

// A camera-only stream; its tracks stop when the lobby closes or the camera goes off.
function useCameraPreview(on: boolean, onMissing: () => void): MediaStream | null {
  const [stream, setStream] = useState<MediaStream | null>(null);
  const missingRef = useRef(onMissing);
  useEffect(() => {
    missingRef.current = onMissing;
  });
  useEffect(() => {
    if (!on) return undefined;
    let live = true;
    let opened: MediaStream | null = null;
    const devices = (navigator as Partial<Navigator>).mediaDevices;
    if (devices === undefined) {
      missingRef.current();
      return undefined;
    }
    devices.getUserMedia({ video: true, audio: false }).then(
      (media) => {
        opened = media;
        if (live) setStream(media);
        else for (const track of media.getTracks()) track.stop();
      },
      () => {
        if (live) missingRef.current();
      },
    );
    return () => {
      live = false;
      setStream(null);
      if (opened !== null) for (const track of opened.getTracks()) track.stop();
    };
  }, [on]);
  return on ? stream : null;
}

function PreviewVideo({ stream }: { stream: MediaStream }) {
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    if (ref.current !== null) ref.current.srcObject = stream;
  }, [stream]);
  return (
    <video
      ref={ref}
      className="call-media-video"
      autoPlay
      muted
      playsInline
      aria-label={texts.self}
    />
  );
}
