// The scripted room as end-to-end and demo builds run it in a browser: own tracks from the
// browser's devices (Chromium's fake ones in tests), the others' tracks drawn on a canvas, and
// the scripts heard from the stand-in's room endpoint named in the grant.
import {
  scriptedRoomProvider,
  type CallRoomScript,
  type ScriptedMediaSource,
  type ScriptedRoomLink,
} from './scripted-call-room';

const SYNTHETIC_FRAME_MS = 200;
const LANDSCAPE = { width: 640, height: 360 };
const PORTRAIT = { width: 360, height: 640 };

function mediaDevices(): MediaDevices {
  const devices = (globalThis.navigator as Partial<Navigator> | undefined)?.mediaDevices;
  if (devices === undefined) throw new DOMException('no media capture', 'NotSupportedError');
  return devices;
}

function firstTrack(stream: MediaStream): MediaStreamTrack {
  const [track] = stream.getTracks();
  if (track === undefined) throw new DOMException('no track', 'NotFoundError');
  return track;
}

function syntheticVideo(label: string, portrait: boolean): MediaStreamTrack | null {
  const canvas = document.createElement('canvas');
  const size = portrait ? PORTRAIT : LANDSCAPE;
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext('2d');
  if (context === null || typeof canvas.captureStream !== 'function') return null;
  let frame = 0;
  const draw = () => {
    frame += 1;
    context.fillStyle = '#1f3b57';
    context.fillRect(0, 0, size.width, size.height);
    context.fillStyle = '#f5f7fa';
    context.font = '28px sans-serif';
    context.fillText(label, 24, size.height / 2);
    context.fillRect(24 + (frame % 20) * 8, size.height - 24, 8, 8);
  };
  draw();
  const track = firstTrack(canvas.captureStream(1000 / SYNTHETIC_FRAME_MS));
  const timer = setInterval(() => {
    if (track.readyState === 'ended') clearInterval(timer);
    else draw();
  }, SYNTHETIC_FRAME_MS);
  return track;
}

function syntheticAudio(): MediaStreamTrack | null {
  if (typeof AudioContext !== 'function') return null;
  const context = new AudioContext();
  const silence = context.createConstantSource();
  const output = context.createMediaStreamDestination();
  silence.offset.value = 0;
  silence.connect(output);
  silence.start();
  return output.stream.getAudioTracks()[0] ?? null;
}

export const browserMedia: ScriptedMediaSource = {
  async capture(source, constraints, deviceId) {
    const device = deviceId === null ? {} : { deviceId: { exact: deviceId } };
    if (source === 'screen_share') {
      return firstTrack(await mediaDevices().getDisplayMedia({ video: constraints, audio: false }));
    }
    const kind = source === 'microphone' ? 'audio' : 'video';
    return firstTrack(await mediaDevices().getUserMedia({ [kind]: { ...constraints, ...device } }));
  },
  synthetic(kind, label, portrait) {
    return kind === 'video' ? syntheticVideo(label, portrait) : syntheticAudio();
  },
  listDevices: () => mediaDevices().enumerateDevices(),
};

/** The room endpoint of a grant over HTTP: the same place as its signalling URL. */
export function roomEventsUrl(serverUrl: string, token: string): string {
  const url = new URL(serverUrl);
  url.protocol =
    url.protocol === 'wss:' ? 'https:' : url.protocol === 'ws:' ? 'http:' : url.protocol;
  url.pathname = `${url.pathname.replace(/\/$/, '')}/events`;
  url.searchParams.set('token', token);
  return url.toString();
}

function isScript(value: unknown): value is CallRoomScript {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as { type?: unknown }).type === 'string'
  );
}

export const standInLink: ScriptedRoomLink = {
  open(serverUrl, token, onScript) {
    return new Promise((resolve, reject) => {
      let events: EventSource;
      try {
        events = new EventSource(roomEventsUrl(serverUrl, token));
      } catch (error) {
        reject(error instanceof Error ? error : new Error(String(error)));
        return;
      }
      let opened = false;
      events.onopen = () => {
        opened = true;
        resolve(() => {
          events.close();
        });
      };
      events.onerror = () => {
        if (opened) return;
        events.close();
        reject(new Error(`could not establish signal connection: ${serverUrl}`));
      };
      events.onmessage = (message: MessageEvent<string>) => {
        try {
          const script: unknown = JSON.parse(message.data);
          if (isScript(script)) onScript(script);
        } catch {
          // A malformed script is dropped.
        }
      };
    });
  },
};

export const callRoomProvider = scriptedRoomProvider(browserMedia, standInLink);
